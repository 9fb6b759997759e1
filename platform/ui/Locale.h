// Locale: the user's number conventions a form shows and reads numbers with.
//
// DecimalSeparator() is asked for every use, so a change of the user's settings
// counts from the next number on. UserLocale, the default of every form, reads
// the user's numeric locale (LC_ALL, LC_NUMERIC, LANG) without touching the
// process's locale, again whenever one of those settings has changed;
// FixedLocale answers a given separator, for tests.
//
//   form.SetLocale(std::make_shared<ui::FixedLocale>(u","));
//   ModFloatIeee::ConvertDecimalToIeee(text, form.Locale().DecimalSeparator());
#pragma once

#include "platform/PlatformApi.h"

#include <string>

namespace ui {

class DTM_PLATFORM_API Locale
{
public:
    virtual ~Locale();

    /// The decimal separator, such as "." or ",".
    virtual std::u16string DecimalSeparator() const = 0;
};

class DTM_PLATFORM_API UserLocale final : public Locale
{
public:
    /// The separator of the user's numeric locale, blanks trimmed; "." when the
    /// locale cannot be read or gives none.
    std::u16string DecimalSeparator() const override;
};

class DTM_PLATFORM_API FixedLocale final : public Locale
{
public:
    explicit FixedLocale(std::u16string decimalSeparator);

    std::u16string DecimalSeparator() const override { return m_decimalSeparator; }

private:
    std::u16string m_decimalSeparator;
};

} // namespace ui
