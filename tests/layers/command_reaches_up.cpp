// SPDX-License-Identifier: Apache-2.0
// The lowest runtime layer naming the layer above it: must not compile.
#include "runtime/screen/device.h"
