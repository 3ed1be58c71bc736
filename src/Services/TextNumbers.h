#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Numbers inside stored text: locale-independent, so a comma-decimal desktop never writes "0,37".
namespace TextNumbers {

// ASCII white space around, one optional sign, decimal digits only; none on overflow or anything else.
std::optional<int> ParseInt32(QStringView text);
// ASCII white space around, one optional sign, a decimal number with optional exponent; no inf, nan or hex.
std::optional<float> ParseFloat(QStringView text);

QString FormatInt(long long value);
// The shortest decimal text that reads back as the same float ("1", "0.37").
QString FormatFloat(float value);

}
