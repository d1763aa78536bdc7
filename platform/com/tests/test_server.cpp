// A tiny add-in library for the registry tests: created by ProgID
// "FxTestServer.Calc", never linked by the test.
#include "common/vb.h"
#include "platform/com/com.h"

class Calc : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE QVariant Divide(QVariant a, QVariant b)
    {
        double d = fx::vb::CDbl(b);
        if (d == 0)
            throw fx::VbError::standard(11);
        return fx::vb::CDbl(a) / d;
    }
    Q_INVOKABLE void Remember(QVariant v) { last = v; }
    QVariant last;
};

FX_COM_EXPORT_REGISTER(fx::com::registerClass("FxTestServer.Calc", [] { return new Calc; });)

#include "test_server.moc"
