// The callbacks the launcher hands to the bridge when it connects.
#pragma once

#include "lvbridge.h"

namespace lv::launcher {

// Answers every command the viewer sends with code 0 and the text the bridge
// prepared ("OK"). Touches nothing but the reply, so it needs no lock.
int32_t LVAPI OnViewerCommand(const char* name, const char* args, LvCommandReply* reply);

// The end of the link changes nothing for the launcher.
void LVAPI OnConnectionLost();

}  // namespace lv::launcher
