/*
 * Streams the base object's one field, Reserved, as an integer; the derived classes here call this
 * first and write their own data after it.
 */
#include "core/Bauteil.h"

#include "platform/Filer.h"

namespace vk {

TBauteil::~TBauteil() = default;

void TBauteil::SaveToStream(TWriter& w) const
{
    w.WriteInteger(Reserved);
}

void TBauteil::LoadFromStream(TReader& r, int version)
{
    Reserved = r.ReadInteger();
}

} // namespace vk
