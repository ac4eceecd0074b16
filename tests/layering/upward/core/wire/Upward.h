// SPDX-License-Identifier: MIT
// A planted upward include: the wire format must not know discovery. The layering check's own
// test runs it over this folder and expects it to say so.
#pragma once

#include "core/discovery/BoardTable.h"
#include "core/wire/BoardRecord.h"
