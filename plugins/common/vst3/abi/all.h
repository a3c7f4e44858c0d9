#pragma once
// Every VST 3 declaration we have, for code at the boundary that needs most of them.

#include "abi/base.h"
#include "abi/component.h"
#include "abi/controller.h"
#include "abi/events.h"
#include "abi/process_context.h"
#include "abi/view.h"
