#include "CtlOptions.h"

#include "Ctl.h"

bool CtlOptions::parse(const QStringList& args, const QStringList& valueOptions, const QStringList& flags)
{
    for (int i = 0; i < args.size(); ++i) {
        QString arg = args.at(i);
        if (!arg.startsWith(QLatin1String("--"))) {
            m_error = Pelmoractl::tr("多余的参数“%1”").arg(arg);
            return false;
        }
        arg = arg.mid(2);
        QString inlineValue;
        bool hasInline = false;
        const int eq = arg.indexOf(QLatin1Char('='));
        if (eq >= 0) {
            inlineValue = arg.mid(eq + 1);
            arg = arg.left(eq);
            hasInline = true;
        }
        if (flags.contains(arg)) {
            m_flags.insert(arg);
        } else if (valueOptions.contains(arg)) {
            if (hasInline) {
                m_values.insert(arg, inlineValue);
            } else if (i + 1 < args.size()) {
                m_values.insert(arg, args.at(++i));
            } else {
                m_error = Pelmoractl::tr("--%1 需要一个值").arg(arg);
                return false;
            }
        } else {
            m_error = Pelmoractl::tr("未知选项 --%1").arg(arg);
            return false;
        }
    }
    return true;
}
