// The decimal separator: injected into a form, or read from the user's numeric
// locale for every use without touching the process's locale.
#include "platform/ui/Form.h"
#include "platform/ui/Locale.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace {

// Sets environment variables for the test's lifetime and puts the old values back.
class Environment
{
public:
    ~Environment()
    {
        for (const auto& [name, value] : m_saved)
        {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    void Set(const std::string& name, const char* value)
    {
        if (m_saved.count(name) == 0)
        {
            const char* old = std::getenv(name.c_str());
            m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name.c_str(), value, 1);
        else
            ::unsetenv(name.c_str());
    }

private:
    std::map<std::string, std::optional<std::string>> m_saved;
};

TEST(LocaleTest, AFormAnswersTheSeparatorItWasGiven)
{
    ui::Form form;
    form.SetLocale(std::make_shared<ui::FixedLocale>(u","));
    EXPECT_EQ(form.Locale().DecimalSeparator(), u",");
}

TEST(LocaleTest, TheUsersLocaleFallsBackToAPointWhenItGivesNone)
{
    const std::string processLocale = std::setlocale(LC_NUMERIC, nullptr);
    Environment environment;
    environment.Set("LC_NUMERIC", nullptr);
    environment.Set("LANG", nullptr);
    const ui::UserLocale user;
    for (const char* name : {"C", "POSIX", "no_SUCH.locale"})
    {
        SCOPED_TRACE(name);
        environment.Set("LC_ALL", name);
        EXPECT_EQ(user.DecimalSeparator(), u".");
    }
    EXPECT_EQ(ui::Form().Locale().DecimalSeparator(), u".") << "a form reads the user's locale by default";
    EXPECT_EQ(std::setlocale(LC_NUMERIC, nullptr), processLocale);
}

// The C library's newlocale copies LOCPATH for every call and never frees the
// copy; the leak checker looks away while the test locale is read through it.
class IgnoreLibraryLeaks
{
public:
#if defined(__SANITIZE_ADDRESS__)
    IgnoreLibraryLeaks()
    {
        __lsan_disable();
    }
    ~IgnoreLibraryLeaks()
    {
        __lsan_enable();
    }
#else
    IgnoreLibraryLeaks() {}
#endif
    IgnoreLibraryLeaks(const IgnoreLibraryLeaks&) = delete;
    IgnoreLibraryLeaks& operator=(const IgnoreLibraryLeaks&) = delete;
};

// A locale of our own whose decimal separator is a comma, compiled by localedef
// from a definition that holds nothing but the characters it needs.
class CommaLocale : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/commalocaleXXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_folder = pattern;
        std::ofstream(m_folder + "/charmap") << "<code_set_name> COMMA\n<comment_char> %\n<escape_char> /\n"
                                                "<mb_cur_max> 1\n<mb_cur_min> 1\nCHARMAP\n"
                                                "<U002C> /x2c COMMA\n<U002E> /x2e FULL STOP\nEND CHARMAP\n";
        std::ofstream(m_folder + "/definition") << "LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"\"\n"
                                                   "grouping -1\nEND LC_NUMERIC\n";
        // localedef warns about the categories left out and answers 1; the output counts.
        const std::string command = "localedef -c -i '" + m_folder + "/definition' -f '" + m_folder + "/charmap' '" +
                                    m_folder + "/xx_XX.COMMA' >/dev/null 2>&1";
        [[maybe_unused]] const int status = std::system(command.c_str());
        struct stat numeric
        {};
        if (::stat((m_folder + "/xx_XX.COMMA/LC_NUMERIC").c_str(), &numeric) != 0)
            GTEST_SKIP() << "localedef could not build a test locale";
    }
    void TearDown() override
    {
        if (!m_folder.empty())
            std::system(("rm -rf '" + m_folder + "'").c_str());
    }
    const std::string& Folder() const { return m_folder; }

private:
    std::string m_folder;
};

TEST_F(CommaLocale, TheUsersSeparatorIsReadForEveryUse)
{
    const std::string processLocale = std::setlocale(LC_NUMERIC, nullptr);
    IgnoreLibraryLeaks ignore;
    Environment environment;
    environment.Set("LOCPATH", Folder().c_str());
    environment.Set("LC_ALL", "xx_XX.COMMA");
    const ui::UserLocale user;
    EXPECT_EQ(user.DecimalSeparator(), u",");
    environment.Set("LC_ALL", "C");
    EXPECT_EQ(user.DecimalSeparator(), u".");
    environment.Set("LC_ALL", "xx_XX.COMMA");
    EXPECT_EQ(user.DecimalSeparator(), u",");
    // The same name without the folder that holds it is no locale any more.
    environment.Set("LOCPATH", nullptr);
    EXPECT_EQ(user.DecimalSeparator(), u".");
    EXPECT_EQ(std::setlocale(LC_NUMERIC, nullptr), processLocale);
}

} // namespace
