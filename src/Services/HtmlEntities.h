#pragma once

#include <QString>
#include <QStringView>

// HTML character references in outside text, decoded in one pass ("&amp;lt;" gives "&lt;"). Named references
// (the HTML 4 set and "&apos;") need their ";". "&#NNN;" and "&#xHH;" give their character; a value that is no
// character (0, a surrogate, above U+10FFFF) stays as written, as does anything unknown. Any thread.
namespace HtmlEntities {

QString Decode(QStringView text);

}
