/*
 * Keeps one host pointer, null until start-up sets it; ownership stays outside.
 */
#include "modules/builtin/builtin_host.h"

namespace vz {

namespace {
BuiltinHost* currentHost = nullptr;
} // namespace

void setBuiltinHost(BuiltinHost* host) {
    currentHost = host;
}

BuiltinHost* builtinHost() {
    return currentHost;
}

} // namespace vz
