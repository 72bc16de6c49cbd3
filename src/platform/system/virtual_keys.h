// Virtual-key codes 0-254: the numbering the key poll walks.
//
// Mouse buttons are keys too (1, 2, 4, 5, 6). Letters and digits are their
// ASCII capitals. Keys without a code of their own report as kVkOtherKey, so
// that every key on the keyboard is seen by a poll over all codes.
#pragma once

namespace kv {

constexpr int kVkLeftButton = 0x01;
constexpr int kVkRightButton = 0x02;
constexpr int kVkMiddleButton = 0x04;
constexpr int kVkExtraButton1 = 0x05;
constexpr int kVkExtraButton2 = 0x06;
constexpr int kVkBack = 0x08;
constexpr int kVkTab = 0x09;
constexpr int kVkReturn = 0x0D;
constexpr int kVkShift = 0x10;
constexpr int kVkControl = 0x11;
constexpr int kVkMenu = 0x12;  // Alt
constexpr int kVkPause = 0x13;
constexpr int kVkCapital = 0x14;
constexpr int kVkEscape = 0x1B;
constexpr int kVkSpace = 0x20;
constexpr int kVkPageUp = 0x21;
constexpr int kVkPageDown = 0x22;
constexpr int kVkEnd = 0x23;
constexpr int kVkHome = 0x24;
constexpr int kVkLeft = 0x25;
constexpr int kVkUp = 0x26;
constexpr int kVkRight = 0x27;
constexpr int kVkDown = 0x28;
constexpr int kVkPrintScreen = 0x2C;
constexpr int kVkInsert = 0x2D;
constexpr int kVkDelete = 0x2E;
constexpr int kVk0 = 0x30;  // to 0x39
constexpr int kVkA = 0x41;  // to 0x5A
constexpr int kVkLeftWin = 0x5B;
constexpr int kVkRightWin = 0x5C;
constexpr int kVkApps = 0x5D;
constexpr int kVkNumpad0 = 0x60;  // to 0x69
constexpr int kVkMultiply = 0x6A;
constexpr int kVkAdd = 0x6B;
constexpr int kVkSubtract = 0x6D;
constexpr int kVkDecimal = 0x6E;
constexpr int kVkDivide = 0x6F;
constexpr int kVkF1 = 0x70;  // to F24 = 0x87
constexpr int kVkNumLock = 0x90;
constexpr int kVkScrollLock = 0x91;
constexpr int kVkLeftShift = 0xA0;
constexpr int kVkRightShift = 0xA1;
constexpr int kVkLeftControl = 0xA2;
constexpr int kVkRightControl = 0xA3;
constexpr int kVkLeftMenu = 0xA4;
constexpr int kVkRightMenu = 0xA5;
constexpr int kVkOem1 = 0xBA;       // ;
constexpr int kVkOemPlus = 0xBB;    // =
constexpr int kVkOemComma = 0xBC;   // ,
constexpr int kVkOemMinus = 0xBD;   // -
constexpr int kVkOemPeriod = 0xBE;  // .
constexpr int kVkOem2 = 0xBF;       // /
constexpr int kVkOem3 = 0xC0;       // `
constexpr int kVkOem4 = 0xDB;       // [
constexpr int kVkOem5 = 0xDC;       // backslash
constexpr int kVkOem6 = 0xDD;       // ]
constexpr int kVkOem7 = 0xDE;       // '
constexpr int kVkOem102 = 0xE2;     // the extra key of 102-key keyboards
constexpr int kVkOtherKey = 0xFE;

constexpr int kVirtualKeyCount = 255;  // codes 0-254

}  // namespace kv
