/*
 * Pins down how numbers and dates are written in Spanish form from a mask, and how such text is
 * read back. The number cases are tables of mask, value and expected text, all run through one
 * parameterised test; single tests cover extreme values and a long sweep of amounts. The date
 * tests compare fixed dates with their text, and the parsing tests look at an optional result that
 * is empty when the text is refused. One of them feeds the formatter's output to the number
 * parser, so the two must agree on points and commas.
 */
#include "plataforma/sistema/format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// One row of the tables below. The strings are UTF-8 literals, so masks with accents or the euro
// sign must be decoded with fromUtf8.
struct MaskCase {
    const char *mask;
    double value;
    const char *expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// MaskCase. Without it a failing row would be shown as raw bytes.
void PrintTo(const MaskCase &c, std::ostream *os) { *os << '"' << c.mask << "\" with " << c.value; }

class FormatFloatTable : public ::testing::TestWithParam<MaskCase> {};

// The result is compared as UTF-8 bytes, which is how the expected literals are held.
TEST_P(FormatFloatTable, GivesTheSpanishText) {
    const MaskCase &c = GetParam();
    EXPECT_EQ(sys::formatFloat(QString::fromUtf8(c.mask), c.value).toStdString(), c.expected);
}

// The mask is written with a comma for groups and a point for decimals, while the output has them
// the other way round. Grouping happens after rounding and padding: 999.999 carries to 1000.00 and
// so gains a point, and "0,000" pads 12 to 0012 and gives 0.012. A mask without a comma, such as
// "#0", groups nothing.
INSTANTIATE_TEST_SUITE_P(Grouping, FormatFloatTable,
                         ::testing::Values(MaskCase{"#,##0.00", 1234.5, "1.234,50"}, MaskCase{"#,##0.00", 0, "0,00"},
                                           MaskCase{"#,##0.00", -1234.5, "-1.234,50"},
                                           MaskCase{"#,##0.00", 1234567.891, "1.234.567,89"},
                                           MaskCase{"#,##0.00", 999.999, "1.000,00"},
                                           MaskCase{"#,##0.00", 12.3, "12,30"}, MaskCase{"#,##0.00", 123.45, "123,45"},
                                           MaskCase{"#,##0", 1234567890123.0, "1.234.567.890.123"},
                                           MaskCase{"#,##0", 999, "999"}, MaskCase{"#,##0", 1000, "1.000"},
                                           MaskCase{"#,##0", -1000000, "-1.000.000"}, MaskCase{"#0", 1234.5, "1235"},
                                           MaskCase{"0,000", 12, "0.012"}, MaskCase{"0,000", 1234567, "1.234.567"},
                                           MaskCase{"#,##0.000", 1234.5678, "1.234,568"}));

// Halves go away from zero, from the value's 15-digit decimal form: 1.005 and 2.675 are
// held a hair below the half, and are still rounded up as written.
INSTANTIATE_TEST_SUITE_P(Rounding, FormatFloatTable,
                         ::testing::Values(MaskCase{"0.00", 1.005, "1,01"}, MaskCase{"0.00", 2.675, "2,68"},
                                           MaskCase{"0.00", -2.675, "-2,68"}, MaskCase{"0.00", 0.005, "0,01"},
                                           MaskCase{"0.00", -0.005, "-0,01"}, MaskCase{"0.00", 0.285, "0,29"},
                                           MaskCase{"0.00", 1.115, "1,12"}, MaskCase{"#,##0.00", 1234.565, "1.234,57"},
                                           MaskCase{"0.00", 0.0049, "0,00"}, MaskCase{"0.00", 0.00499999, "0,00"},
                                           MaskCase{"0", 0.5, "1"}, MaskCase{"0", 1.5, "2"}, MaskCase{"0", 2.5, "3"},
                                           MaskCase{"0", -0.5, "-1"}, MaskCase{"0", 0.49, "0"},
                                           MaskCase{"0.0", 0.05, "0,1"}, MaskCase{"0.0", 9.95, "10,0"},
                                           MaskCase{"#,##0.00", 999.995, "1.000,00"},
                                           MaskCase{"#,##0.00", 123456789012.345, "123.456.789.012,35"}));

// A value that rounds to zero shows no minus.
INSTANTIATE_TEST_SUITE_P(NoNegativeZero, FormatFloatTable,
                         ::testing::Values(MaskCase{"#,##0.00", -0.004, "0,00"}, MaskCase{"0", -0.4, "0"},
                                           MaskCase{"0.00", -1e-20, "0,00"}));

// A '0' forces a digit and a '#' shows one only if needed, so "0.0#" gives 1,0 for 1 but 1,23 for
// 1.234. Integer digits beyond the mask are kept, as in 12345 with "000". A literal between digits
// stays in its place (12-34), and a second point is ignored while the zeros after it still count
// as decimals: "0.00.0" writes 1.25 as 1,250.
INSTANTIATE_TEST_SUITE_P(Placeholders, FormatFloatTable,
                         ::testing::Values(MaskCase{"000", 7, "007"}, MaskCase{"000", 12345, "12345"},
                                           MaskCase{"0.00", 3, "3,00"}, MaskCase{"0.00", -3.14159, "-3,14"},
                                           MaskCase{"#", 0, ""}, MaskCase{"#", 5, "5"}, MaskCase{"#.##", 0.5, ",5"},
                                           MaskCase{".00", 0.5, ",50"}, MaskCase{".00", 12.5, "12,50"},
                                           MaskCase{"#,##0.##", 5, "5"}, MaskCase{"#,##0.##", 5.1, "5,1"},
                                           MaskCase{"#,##0.##", 1234.567, "1.234,57"}, MaskCase{"0.0#", 1, "1,0"},
                                           MaskCase{"0.0#", 1.5, "1,5"}, MaskCase{"0.0#", 1.234, "1,23"},
                                           MaskCase{"00-00", 1234, "12-34"}, MaskCase{"0.00.0", 1.25, "1,250"}));

// Text in single or double quotes is copied as it stands, even when it holds mask characters or
// the ';' that otherwise parts sections. The minus goes next to the digits, after a leading text,
// and is dropped when the mask has no digit places: -42 gives just the text. '%' is a plain
// literal and does not multiply by 100.
INSTANTIATE_TEST_SUITE_P(Literals, FormatFloatTable,
                         ::testing::Values(MaskCase{"#,##0.00 €", 1234.5, "1.234,50 €"},
                                           MaskCase{"'Total: '#,##0.00", -5, "Total: -5,00"},
                                           MaskCase{"\"Importe \"0", 3, "Importe 3"}, MaskCase{"0 'uds.'", 3, "3 uds."},
                                           MaskCase{"0 \"#,0.;\"", 3, "3 #,0.;"}, MaskCase{"'a;b' 0", 1, "a;b 1"},
                                           MaskCase{"0%", 12, "12%"}, MaskCase{"'sin número'", 42, "sin número"},
                                           MaskCase{"'sin número'", -42, "sin número"}, MaskCase{"x", 0, "x"}));

// The sections serve positive, negative and zero values in that order. The zero section is chosen
// after rounding, so -0.001 with two decimals gives "cero". A negative section supplies its own
// sign, hence (12,50) without a minus; if it is empty, the first section is used and the minus
// returns, as in -5,00.
INSTANTIATE_TEST_SUITE_P(
    Sections, FormatFloatTable,
    ::testing::Values(MaskCase{"0.00;(0.00)", -12.5, "(12,50)"}, MaskCase{"0.00;(0.00)", 12.5, "12,50"},
                      MaskCase{"0.00;(0.00)", 0, "0,00"}, MaskCase{"0.00;-0.00;'cero'", 0, "cero"},
                      MaskCase{"0.00;-0.00;'cero'", -0.001, "cero"}, MaskCase{"0.00;-0.00;'cero'", 0.001, "cero"},
                      MaskCase{"0.00;-0.00;'cero'", 5, "5,00"}, MaskCase{"0.00;-0.00;'cero'", -5, "-5,00"},
                      MaskCase{"0.00;;'cero'", -5, "-5,00"}, MaskCase{"0.00;;'cero'", 0, "cero"},
                      MaskCase{"#,##0;;", 0, "0"}, MaskCase{"#,##0;'debe '#,##0", -1500, "debe 1.500"},
                      MaskCase{"0;'negativo'", -3, "negativo"}, MaskCase{"0;'negativo'", 3, "3"},
                      MaskCase{"0.0;0.0-", -2.25, "2,3-"}));

INSTANTIATE_TEST_SUITE_P(
    Scientific, FormatFloatTable,
    ::testing::Values(MaskCase{"0.00E+00", 1234.5, "1,23E+03"}, MaskCase{"0.00E+00", 0.000123, "1,23E-04"},
                      MaskCase{"0.00E-00", 1234.5, "1,23E03"}, MaskCase{"0.00E-00", 0.000123, "1,23E-04"},
                      MaskCase{"0.00E+00", -1234.5, "-1,23E+03"}, MaskCase{"0.00E+00", 0, "0,00E+00"},
                      MaskCase{"0.0e+0", 5e10, "5,0e+10"}, MaskCase{"00.0E+0", 1234.5, "12,3E+2"},
                      MaskCase{"0.00E+0000", 1.0, "1,00E+0000"}, MaskCase{"0.0E+00", 9.96, "1,0E+01"},
                      MaskCase{"0E+0", 123, "1E+2"}));

// The decimal mark is a comma and thousands are not grouped. Very large and very small values
// change to an exponent, written without a plus: 1e20 gives 1E20.
INSTANTIATE_TEST_SUITE_P(GeneralForm, FormatFloatTable,
                         ::testing::Values(MaskCase{"", 1234.5, "1234,5"}, MaskCase{"", 0.1, "0,1"},
                                           MaskCase{"", -3, "-3"}, MaskCase{"", 1e20, "1E20"},
                                           MaskCase{"", 1.5e-7, "1,5E-7"}));

TEST(FormatFloat, LargeNumbersKeepEveryIntegerDigit) {
    EXPECT_EQ(sys::formatFloat("#,##0.00", 1e15), "1.000.000.000.000.000,00");
    EXPECT_EQ(sys::formatFloat("0", 1e20), "100000000000000000000");
    // Only 15 significant digits are kept, so 123456789012345678 is rounded at the fifteenth and
    // filled up with zeros: ...012.346.000.
    EXPECT_EQ(sys::formatFloat("#,##0", 123456789012345678.0), "123.456.789.012.346.000");
}

// These values have no digits to place, so the result is a fixed word and the mask's decimals do
// not appear.
TEST(FormatFloat, NotANumberAndInfinities) {
    EXPECT_EQ(sys::formatFloat("0.00", std::numeric_limits<double>::quiet_NaN()), "NAN");
    EXPECT_EQ(sys::formatFloat("0.00", std::numeric_limits<double>::infinity()), "INF");
    EXPECT_EQ(sys::formatFloat("0.00", -std::numeric_limits<double>::infinity()), "-INF");
}

// The step of 7 shares no factor with 100, so the sweep meets every possible pair of cents without
// trying each amount. It begins at -1.000,00.
TEST(FormatFloat, AgreesWithRoundingByCentsOverManyAmounts) {
    // Every amount of whole cents up to 10.000,00 comes back with its own cents.
    for (int cents = -100000; cents <= 1000000; cents += 7) {
        // Most of these quotients have no exact binary form, which is what puts the rounding to
        // the test.
        const double v = cents / 100.0;
        const int whole = std::abs(cents) / 100;
        QString expected = QString::number(whole);
        // Points go in from right to left, so an insertion does not shift the positions still to
        // come: 10000 takes one at index 2 and gives 10.000.
        for (int i = expected.size() - 3; i > 0; i -= 3) expected.insert(i, u'.');
        // The sign comes from cents because whole loses it: -5 cents has a whole part of 0 and
        // must read -0,05.
        expected = (cents < 0 ? QStringLiteral("-") : QString()) + expected + u',' +
                   QStringLiteral("%1").arg(std::abs(cents) % 100, 2, 10, QLatin1Char('0'));
        ASSERT_EQ(sys::formatFloat("#,##0.00", v), expected) << cents;
    }
}

// ---------------------------------------------------------------- dates

TEST(FormatDate, DayMonthYearWithZeros) {
    EXPECT_EQ(sys::formatDate(QDate(2024, 3, 5)), "05/03/2024");
    EXPECT_EQ(sys::formatDate(QDate(1999, 12, 31)), "31/12/1999");
    EXPECT_EQ(sys::formatDate(QDate()), "");
    EXPECT_EQ(sys::formatDateTime(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))), "05/03/2024 14:07:09");
}

TEST(FormatDateTime, MaskLanguage) {
    // The 45 milliseconds show that zzz pads to three digits, 045.
    const QDateTime t(QDate(2024, 3, 5), QTime(14, 7, 9, 45));  // a Tuesday
    const struct {
        const char *mask;
        const char *expected;
    } cases[] = {
        {"dd/mm/yy hh:nn", "05/03/24 14:07"},
        {"hh:nn", "14:07"},
        {"d/m/yyyy", "5/3/2024"},
        {"hh:mm", "14:07"},  // m after an hour is minutes
        {"dd/mm/yyyy", "05/03/2024"},
        {"dddd d 'de' mmmm", "martes 5 de marzo"},
        {"ddd dd-mmm-yyyy", "mar 05-mar-2024"},
        {"h:nn am/pm", "2:07 pm"},
        {"h:nn AM/PM", "2:07 PM"},
        {"hh:nn:ss.zzz", "14:07:09.045"},
        {"yyyymmdd", "20240305"},
        {"\"Día\" d", "Día 5"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sys::formatDateTime(QString::fromUtf8(c.mask), t).toStdString(), c.expected) << c.mask;
    EXPECT_EQ(sys::formatDateTime("dddd", QDateTime(QDate(2024, 3, 10), QTime(0, 0))), "domingo");
    // Half past midnight belongs to hour 12 on the twelve-hour clock, not to hour 0.
    EXPECT_EQ(sys::formatDateTime("h am/pm", QDateTime(QDate(2024, 3, 10), QTime(0, 30))), "12 am");
}

// ---------------------------------------------------------------- reading back

TEST(ParseSpanishNumber, AcceptsSpanishForms) {
    // A point only separates groups of three digits, so "123.456" is 123456 and not a fraction.
    // Blanks around the number are allowed, and digits may be absent on one side of the comma.
    const struct {
        const char *text;
        double value;
    } good[] = {{"1.234,56", 1234.56},
                {"1234,56", 1234.56},
                {"-1.234", -1234},
                {"+7", 7},
                {" 12 ", 12},
                {",5", 0.5},
                {"0", 0},
                {"1.234.567,8", 1234567.8},
                {"5,", 5},
                {"-0,01", -0.01},
                {"123.456", 123456}};
    for (const auto &c : good) {
        const auto v = sys::parseSpanishNumber(c.text);
        ASSERT_TRUE(v.has_value()) << c.text;
        EXPECT_DOUBLE_EQ(*v, c.value) << c.text;
    }
}

// Doubtful text is refused instead of guessed at: "1.5" is not a whole group, and "1234.567" has
// too many digits before its point.
TEST(ParseSpanishNumber, RejectsWhatIsNotANumber) {
    for (const char *text :
         {"", " ", "abc", "1,2,3", "1.23,4", "12.5", "1.5", "1 234", "1e5", "-", "1234.567", ",", "1.234,5x", "--1"})
        EXPECT_FALSE(sys::parseSpanishNumber(text).has_value()) << text;
}

TEST(ParseSpanishNumber, ReadsBackWhatFormatFloatWrites) {
    // The values have two decimals at most, since the mask would round off more and the comparison
    // could not hold.
    for (double v : {0.0, 1234.5, -987654.32, 0.01, 1e9})
        EXPECT_DOUBLE_EQ(*sys::parseSpanishNumber(sys::formatFloat("#,##0.00", v)), v);
}

// The separator may be '/', '-' or '.', but must be the same in both places, so "5/3-2024" is
// refused. Comparing the optional with a QDate also fails when it is empty.
TEST(ParseSpanishDate, DayFirst) {
    EXPECT_EQ(sys::parseSpanishDate("5/3/2024"), QDate(2024, 3, 5));
    EXPECT_EQ(sys::parseSpanishDate("05-03-2024"), QDate(2024, 3, 5));
    EXPECT_EQ(sys::parseSpanishDate(" 31.12.1999 "), QDate(1999, 12, 31));
    EXPECT_EQ(sys::parseSpanishDate("29/02/2024"), QDate(2024, 2, 29));
    for (const char *bad :
         {"31/02/2024", "29/02/2023", "5/3-2024", "", "5/3", "2024/03/05", "5/13/2024", "5/3/2024 10:00", "a/b/c"})
        EXPECT_FALSE(sys::parseSpanishDate(bad).has_value()) << bad;
}

// The years are worked out from today so that the test does not expire. With 2024 as the current
// year, "34" must be read as 2034 and "84" as 1984, because 2084 would be sixty years ahead.
TEST(ParseSpanishDate, TwoDigitYearsWithinFiftyYears) {
    const int current = QDate::currentDate().year();
    const int soon = current + 10;
    const int past = current - 40;
    EXPECT_EQ(sys::parseSpanishDate(QStringLiteral("1/1/%1").arg(soon % 100, 2, 10, QLatin1Char('0')))->year(), soon);
    EXPECT_EQ(sys::parseSpanishDate(QStringLiteral("1/1/%1").arg(past % 100, 2, 10, QLatin1Char('0')))->year(), past);
}

TEST(ParseSpanishDateTime, OptionalTime) {
    EXPECT_EQ(sys::parseSpanishDateTime("5/3/2024 14:07"), QDateTime(QDate(2024, 3, 5), QTime(14, 7)));
    EXPECT_EQ(sys::parseSpanishDateTime("5/3/2024 14:07:09"), QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    EXPECT_EQ(sys::parseSpanishDateTime("5/3/2024"), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    // A wrong time refuses the whole text; only a missing one counts as midnight.
    EXPECT_FALSE(sys::parseSpanishDateTime("5/3/2024 25:00").has_value());
    EXPECT_FALSE(sys::parseSpanishDateTime("5/3/2024 xx").has_value());
}

}  // namespace
