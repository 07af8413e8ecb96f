// The legacy RX/TX header first, then this library's, as C++ (see headers_together.c).
#include "rtxTarnwave.h"
#include "rtxTarnwave32.h"

#include <type_traits>

static_assert(std::is_same_v<decltype(&TW_GetInfo), decltype(&rtxDevice_GetInfo)>,
              "both libraries take the one receiver information record");
