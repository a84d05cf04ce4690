// SPDX-License-Identifier: Apache-2.0
// A lower layer naming a higher one's header: must not compile.
#include "runtime/channel/form_runtime.h"
