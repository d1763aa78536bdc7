// The in-process server: loaded by the COM registry as libfenwright.so when
// "Fenwright.MainSub" is first created.
#include "platform/com/com.h"
#include "fenwright/public_class/main_sub.h"

FX_COM_EXPORT_REGISTER(fenwright::registerMainSub();)
