/*
 * Accepts a password that is non-empty, not too long, and left unchanged by KeepLettersDigits.
 */
#include "app/PasswordRule.h"

#include "data/TextRoutines.h"

#include <QCoreApplication>

bool PasswordIsAcceptable(const QString& password)
{
    return !password.isEmpty() && password.size() <= PasswordMaxLength && KeepLettersDigits(password) == password;
}

QString PasswordRefusalText()
{
    return QCoreApplication::translate("PasswordRule", "密码只能由英文字母和数字组成，长度为1至25个字符。");
}
