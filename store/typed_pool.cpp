/*
 * Words the default errors of TypedPool, which calls each function only when its Traits supply no
 * message for that case.
 */
#include "store/typed_pool.h"

std::string PoolReentryMessage(const std::string& name, const std::string& type) {
    return "Err: Object " + name + " of type " + type +
           " was requested while it is being built: it refers to itself, directly or through other objects.";
}

// Used only when the builder returned an object; a failed build keeps the builder's own message.
std::string PoolChangedDuringBuildMessage(const std::string& name, const std::string& type) {
    return "Err: Object " + name + " of type " + type + " was stored again or deleted while it was being built.";
}

std::string PoolNotStoredMessage(const std::string& name, const std::string& type) {
    return "Err: Object " + name + " of type " + type + " does not exist in the pool.";
}
