// SPDX-License-Identifier: MIT
#include "CEnetApp.h"

int main(int argc, char** argv) { return quorvane::CEnetApp().Run(argc, argv); }
