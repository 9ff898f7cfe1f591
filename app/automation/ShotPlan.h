#pragma once
#include "app/kit/NormPoint.h"

namespace tsn {

} // namespace tsn
