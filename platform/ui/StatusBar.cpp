// StatusBar: panels, and the check that a picture file can be read.
#include "platform/ui/StatusBar.h"

#include "platform/ui/ControlError.h"

#include "platform/com/Utf.h"
#include "platform/win32/CrtText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace ui {

namespace {

// Opens without blocking (a FIFO would wait for a writer) and looks at what was
// opened, so the answer holds for the file itself, not for a name that changed.
bool IsReadableRegularFile(std::u16string_view path)
{
    if (path.empty())
        return false;
    const std::string name = Utf16ToUtf8(path);
    const int descriptor = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    struct stat status
    {};
    const bool regular = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
    ::close(descriptor);
    return regular;
}

} // namespace

const std::u16string& StatusPanel::Text() const
{
    m_bar.CheckThread();
    return m_text;
}

void StatusPanel::SetText(std::u16string_view text)
{
    m_bar.Assign(m_text, text, Property::Panels);
}

const std::u16string& StatusPanel::Picture() const
{
    m_bar.CheckThread();
    return m_picture;
}

void StatusPanel::SetPicture(std::u16string_view path)
{
    m_bar.CheckThread();
    if (!IsReadableRegularFile(path))
        throw ControlError(m_bar.Path() + u": cannot read the picture \"" + std::u16string(path) + u"\"");
    m_bar.Assign(m_picture, path, Property::Panels);
}

StatusBar::StatusBar(const ControlSite& site) : Control(site, kKind) {}

StatusBar::~StatusBar() = default;

int StatusBar::AddPanel(std::u16string_view text)
{
    CheckThread();
    m_panels.push_back(std::unique_ptr<StatusPanel>(new StatusPanel(*this)));
    m_panels.back()->m_text = text;
    Changed(Property::Panels);
    return static_cast<int>(m_panels.size());
}

int StatusBar::PanelCount() const
{
    CheckThread();
    return static_cast<int>(m_panels.size());
}

StatusPanel& StatusBar::Panel(int number)
{
    return const_cast<StatusPanel&>(std::as_const(*this).Panel(number));
}

const StatusPanel& StatusBar::Panel(int number) const
{
    CheckThread();
    if (number < 1 || number > static_cast<int>(m_panels.size()))
        throw ControlError(Path() + u" has no panel " + FormatInt32(number));
    return *m_panels[static_cast<std::size_t>(number - 1)];
}

} // namespace ui
