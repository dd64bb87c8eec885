/*
 * Stores the kind tag that a subclass passes in; nothing else happens here.
 */
#include "pal/event.h"

namespace PAL {

Event::Event(int32_t kind) : m_kind(kind) {}

Event::~Event() = default;

}  // namespace PAL
