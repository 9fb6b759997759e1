// StatusBar: panels numbered from 1, each with a text and a picture.
//
// A panel's picture is the path of an image file: SetPicture accepts only a
// readable regular file and otherwise throws ControlError and keeps the picture
// it had, so a caller that set the text first keeps the text.
//
//   status.Panel(1).SetText(u"Connected");
//   status.Panel(1).SetPicture(folder + u"/connected.ico");   // may throw
#pragma once

#include "platform/ui/Control.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

class StatusBar;

class DTM_PLATFORM_API StatusPanel
{
public:
    StatusPanel(const StatusPanel&) = delete;
    StatusPanel& operator=(const StatusPanel&) = delete;

    const std::u16string& Text() const;
    void SetText(std::u16string_view text);
    /// The path of the picture; "" for none.
    const std::u16string& Picture() const;
    /// ControlError, keeping the old picture, unless `path` names a readable regular file.
    void SetPicture(std::u16string_view path);

private:
    friend class StatusBar;
    explicit StatusPanel(StatusBar& bar) : m_bar(bar) {}

    StatusBar& m_bar;
    std::u16string m_text;
    std::u16string m_picture;
};

class DTM_PLATFORM_API StatusBar final : public Control
{
public:
    static constexpr ControlKind kKind = ControlKind::StatusBar;
    explicit StatusBar(const ControlSite& site);
    ~StatusBar() override;

    /// Adds a panel and answers its number (from 1).
    int AddPanel(std::u16string_view text = {});
    int PanelCount() const;
    /// Panel `number` (from 1). ControlError for a number that names no panel.
    StatusPanel& Panel(int number);
    const StatusPanel& Panel(int number) const;

private:
    friend class StatusPanel;

    std::vector<std::unique_ptr<StatusPanel>> m_panels;
};

} // namespace ui
