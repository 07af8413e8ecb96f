/* A host may include this library's header and the RX/TX legacy header in one file: both
   define the receiver information record under one guard. This file includes them in one
   order as C, headers_together.cpp in the other as C++; the layout checks at the end of
   rtxTarnwave32.h hold for whichever definition comes first. */
#include "rtxTarnwave32.h"
#include "rtxTarnwave.h"

/* Both libraries' functions take the one record type. */
typedef bool (*GetInfoFunction)(rtxDevInfo*);
const GetInfoFunction rtxGetInfoFunctionsFromC[2] = {rtxDevice_GetInfo, TW_GetInfo};
