#pragma once
// Whether a host's text and the editor's readout of one value show the same number.

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

namespace kt514::vst3::test {

// With the same number of decimals both show the same number; else each lies within half its last digit
// of the value, so they lie within the sum of those halves of each other.
inline ::testing::AssertionResult sameNumberShown(const std::string& hostText, const std::string& readout) {
    const auto halfLastDigit = [](const std::string& text) {
        const std::size_t point = text.find('.');
        int decimals = 0;
        while (point != std::string::npos && point + 1 + decimals < text.size() &&
               std::isdigit(static_cast<unsigned char>(text[point + 1 + decimals])))
            ++decimals;
        return 0.5 * std::pow(10.0, -decimals);
    };
    const double host = std::strtod(hostText.c_str(), nullptr), editor = std::strtod(readout.c_str(), nullptr);
    const double hostHalf = halfLastDigit(hostText), editorHalf = halfLastDigit(readout);
    const double apart = hostHalf == editorHalf ? 0.0 : hostHalf + editorHalf + 1e-9;
    if (std::fabs(host - editor) <= apart)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the host shows " << hostText << ", the editor " << readout;
}

} // namespace kt514::vst3::test
