#pragma once

#include <QMap>
#include <QSet>
#include <QStringList>

// "--name value" and "--flag" options of one pelmoractl command.
class CtlOptions
{
public:
    bool parse(const QStringList& args, const QStringList& valueOptions, const QStringList& flags);
    bool has(const QString& name) const { return m_values.contains(name); }
    QString value(const QString& name) const { return m_values.value(name); }
    bool flag(const QString& name) const { return m_flags.contains(name); }
    QString error() const { return m_error; }

private:
    QMap<QString, QString> m_values;
    QSet<QString> m_flags;
    QString m_error;
};
