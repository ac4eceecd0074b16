// SPDX-License-Identifier: MIT
// The service module's loader where there is no module to load: what it says, and that a
// program that is not a notify service loads nothing. The module itself is loaded by the
// end-to-end tests of the exporter and the tty bridge, through quorvane-cli.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <exception>

#include "cli/ServiceModule.h"

namespace quorvane::cli {
namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(ServiceModule, AMissingModuleIsNamedWithEveryPlaceLookedIn) {
    ServiceModule module(
        {"/nonexistent/a/quorvane-service.so", "/nonexistent/b/quorvane-service.so"});
    std::string error;
    EXPECT_EQ(module.MakeMetricsServer(error), nullptr);
    EXPECT_TRUE(Contains(error, "quorvane-service.so not found")) << error;
    EXPECT_TRUE(Contains(error, "/nonexistent/a/quorvane-service.so, /nonexistent/b/")) << error;
    // Asked again, the same answer without looking again.
    std::string again;
    EXPECT_EQ(module.MakeMetricsServer(again), nullptr);
    EXPECT_EQ(again, error);
}

TEST(ServiceModule, ALibraryWithoutItsEntryPointsIsRefused) {
    // A library this test has loaded anyway: the C++ runtime.
    Dl_info info{};
    ASSERT_NE(::dladdr(reinterpret_cast<void*>(&std::terminate), &info), 0);
    ASSERT_NE(info.dli_fname, nullptr);
    ServiceModule module({info.dli_fname});
    std::string error;
    EXPECT_EQ(module.MakeMetricsServer(error), nullptr);
    EXPECT_TRUE(Contains(error, "not this program's service module")) << error;
}

// Outside a notify service nothing is loaded and nothing is said; under one, a missing module
// is the reason the manager is not told.
TEST(ServiceModule, OnlyANotifyServiceLoadsItToNotify) {
    ServiceModule module({"/nonexistent/quorvane-service.so"});
    ::unsetenv("NOTIFY_SOCKET");
    ::unsetenv("WATCHDOG_USEC");
    EXPECT_EQ(module.Notify("READY=1"), std::nullopt);
    EXPECT_EQ(module.WatchdogInterval(), std::chrono::microseconds{0});
    ::setenv("NOTIFY_SOCKET", "/nonexistent/notify", 1);
    const std::optional<std::string> error = module.Notify("READY=1");
    ::unsetenv("NOTIFY_SOCKET");
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(Contains(*error, "not found")) << *error;
}

}  // namespace
}  // namespace quorvane::cli
