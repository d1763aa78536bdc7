// The library's registration hook: makes "Cutledger.dataClass" creatable.
#include "data_class.h"

#include "platform/com/com.h"

FX_COM_EXPORT_REGISTER(cutledger::registerDataClass();)
