#pragma once

#include <QString>

namespace expr {

// The messages of the expression language. Errors add the expression and the position.

inline QString msgSyntax() { return QStringLiteral("語法錯誤"); }
inline QString msgMissingOperand() { return QStringLiteral("缺少運算元"); }
inline QString msgNoClose() { return QStringLiteral("缺少右括號"); }
inline QString msgUnterminated() { return QStringLiteral("字串缺少結尾引號"); }
inline QString msgBadDate() { return QStringLiteral("日期格式錯誤"); }
inline QString msgNoMacro() { return QStringLiteral("不支援巨集替換"); }
inline QString msgTooComplex() { return QStringLiteral("運算式太複雜"); }
inline QString msgEvalFailed() { return QStringLiteral("運算式執行失敗"); }
inline QString msgInvalid() { return QStringLiteral("運算式無效"); }
inline QString msgNoVariable(const QString &name) { return QStringLiteral("找不到變數 %1").arg(name); }
inline QString msgNoField(const QString &name) { return QStringLiteral("找不到欄位 %1").arg(name); }
inline QString msgNoFunction(const QString &name) { return QStringLiteral("找不到函數 %1").arg(name); }
inline QString msgArgCount(const QString &name) { return QStringLiteral("函數 %1 的引數個數不符").arg(name); }
inline QString msgCallFailed(const QString &name) { return QStringLiteral("函數 %1 執行失敗").arg(name); }
inline QString msgCannotStore(const QString &name) { return QStringLiteral("無法存入 %1").arg(name); }
inline QString msgMismatch() { return QStringLiteral("運算元型態不符"); }
inline QString msgDivZero() { return QStringLiteral("除數為零"); }
inline QString msgOverflow() { return QStringLiteral("數值溢位"); }
inline QString msgTooLong() { return QStringLiteral("字串太長"); }
inline QString msgBadArg() { return QStringLiteral("函數引數值、型態或個數無效"); }

} // namespace expr
