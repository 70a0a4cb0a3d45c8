#include "launcher/callbacks.h"

namespace lv::launcher {

int32_t LVAPI OnViewerCommand(const char*, const char*, LvCommandReply* reply) {
    if (reply != nullptr) {
        reply->code = 0;
    }
    return 0;
}

void LVAPI OnConnectionLost() {}

}  // namespace lv::launcher
