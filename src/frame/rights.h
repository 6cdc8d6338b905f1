#pragma once

#include <QString>

namespace frame {

struct Globals;

// Right n of an account is bit n (value 2^n) of user.flag, n from 1 to 24; bit 0 is no right.
// The add-on program's rights are bits 1 to 15 of user.flag_pro.
inline constexpr int kRightCount = 24;
inline constexpr int kProRightCount = 15;
// The right that opens the account editor; an account holding it turns enforcement on.
inline constexpr int kRightAccounts = 1;
// The right a new employee's account receives (value 64).
inline constexpr int kRightQuotations = 6;
// Product data editing and product data viewing exclude each other on an account.
inline constexpr int kRightProductEdit = 13;
inline constexpr int kRightProductView = 20;

// 2^n for a right number n of 0..62, 0 outside.
qint64 rightBit(int n);
// True when right n (1..24, or 1..15 for add-on rights) is set in flag.
bool holdsRight(qint64 flag, int n);
// flag with right n set or cleared; flag unchanged for n outside 1..62.
qint64 withRight(qint64 flag, int n, bool on);
// True when flag holds some right of 1..limit.
bool holdsAnyRight(qint64 flag, int limit);

// The caption of right n (1..24) / add-on right n (1..15) on the account editor; empty outside.
QString rightCaption(int n);
QString proRightCaption(int n);

// The message of a refused command.
QString noRightMessage();

// True when rights are not enforced or the logged-in user holds right n. Otherwise, unless
// silent, tells the user "沒有權限! 無法使用此功能" through Alert; returns false.
bool UserAvalible(int n, bool silent = false);
// The same test on the given state (tests, screens holding their own copy).
bool UserAvalible(const Globals &g, int n, bool silent = false);

} // namespace frame
