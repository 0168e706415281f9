// Everything the program uses of the framework.
#pragma once

#include "framework/ascii.h"
#include "framework/cbitmap.h"
#include "framework/ccolordialog.h"
#include "framework/cdc.h"
#include "framework/cmutex.h"
#include "framework/cwinapp.h"
#include "framework/controls.h"
#include "framework/cwnd.h"
#include "framework/data_exchange.h"
#include "framework/dialog_api.h"
#include "framework/message_map.h"
#include "framework/registry.h"
#include "framework/resources.h"
#include "framework/surface.h"
#include "framework/win_types.h"
#include "framework/winapi.h"
