// The in-process server: registers the class for its ProgID.
#include "kerfwise/component/kerfwise_class.h"

#include "platform/com/com.h"

FX_COM_EXPORT_REGISTER(fx::com::registerClass(QStringLiteral("Kerfwise1.Kerfwise"),
                                              [] { return new kerfwise::Kerfwise; });)
