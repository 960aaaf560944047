/*
 * Checks text meant for a stored column: its length counts code points through UCS-4, a scan
 * refuses control, line and paragraph separators and direction marks, and showsNothing judges what
 * is visible by ICU properties.
 */
#include "db/StoredText.h"

#include <unicode/uchar.h>

#include <QList>

#include <algorithm>

namespace StoredText {

namespace {

bool isDirectionControl(char16_t c)
{
    // The code points tested are Unicode's bidirectional formatting characters; all lie in the
    // basic plane, so one UTF-16 unit is enough to compare.
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

int length(const QString& text)
{
    return int(text.toUcs4().size());
}

bool fits(const QString& text)
{
    if (length(text) > kLength)
        return false;
    // Walks UTF-16 units; a surrogate half has its own category, so characters outside the basic
    // plane pass this scan.
    for (QChar c : text) {
        const QChar::Category kind = c.category();
        if (kind == QChar::Other_Control || kind == QChar::Separator_Line || kind == QChar::Separator_Paragraph ||
            isDirectionControl(c.unicode()))
            return false;
    }
    return true;
}

bool showsNothing(const QString& text)
{
    const QList<uint> characters = text.toUcs4();
    // An empty text holds no characters, so all_of gives true and it counts as showing nothing.
    return std::all_of(characters.cbegin(), characters.cend(), [](uint c) {
        return u_isUWhiteSpace(UChar32(c)) || u_charType(UChar32(c)) == U_CONTROL_CHAR ||
               u_hasBinaryProperty(UChar32(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
    });
}

QString refusal()
{
    return QStringLiteral("文字最多255个字，且不能含控制字符，修改没有保存。");
}

}  // namespace StoredText
