#pragma once
// Every VST 3 declaration we have, for code at the boundary that needs most of them.

#include "vst3/abi/base.h"
#include "vst3/abi/component.h"
#include "vst3/abi/controller.h"
#include "vst3/abi/events.h"
#include "vst3/abi/process_context.h"
#include "vst3/abi/view.h"
