#include "Ctl.h"
#include "CtlOptions.h"

#include "app/Cipher.h"

namespace {

// Reads standard input whole and writes its enciphered or deciphered form with a line break.
int crypt(const char* name, bool encrypt, const QStringList& args, QTextStream& in, QTextStream& out, QTextStream& err)
{
    CtlOptions opts;
    if (!opts.parse(args, {QStringLiteral("key")}, {})) {
        err << "pelmoractl " << name << ": " << opts.error() << "\n";
        return 2;
    }
    const QString key = opts.has(QStringLiteral("key")) ? opts.value(QStringLiteral("key")) : DefaultCipherKey();
    QString error;
    if (!IsValidCipherKey(key, &error)) {
        err << "pelmoractl " << name << ": " << error << "\n";
        return 2;
    }
    const QString text = in.readAll();
    out << (encrypt ? EncryptText(key, text) : DecryptText(key, text)) << "\n";
    return 0;
}

} // namespace

namespace Ctl {

int encrypt(const QStringList& args, QTextStream& in, QTextStream& out, QTextStream& err)
{
    return crypt("encrypt", true, args, in, out, err);
}

int decrypt(const QStringList& args, QTextStream& in, QTextStream& out, QTextStream& err)
{
    return crypt("decrypt", false, args, in, out, err);
}

} // namespace Ctl
