// The shared parts of the controls' forms.
#include "ui/common/FormLayout.h"

#include "platform/ui/ImageList.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/Timer.h"
#include "platform/ui/TreeView.h"

namespace FormLayout {

// Builds the shared parts of the forms out of controls that the form creates and returns by
// reference. Each page frame takes the same kPageArea, so visibility decides which page shows, and
// `picture` becomes the index in the PictLQT array, so each page needs its own. The surrounding
// frame and the refilling of combos are separate calls that keep no state here.
ui::Frame& AddPage(ui::Form& form, std::u16string_view name, int picture, bool visible)
{
    ui::Frame& frame = form.Add<ui::Frame>(std::u16string(name));
    frame.SetGeometry(kPageArea);
    form.Add<ui::Picture>(u"PictLQT", picture, frame).SetGeometry(kDevicePicture);
    frame.SetVisible(visible);
    return frame;
}

void AddFrameOfTheForm(ui::Form& form, std::initializer_list<std::u16string_view> timers)
{
    form.Add<ui::Picture>(u"PictHeader").SetGeometry(kFormHeader);

    ui::Frame& navigation = form.Add<ui::Frame>(u"frmTreeView");
    navigation.SetGeometry(kNavigationArea);
    ui::ImageList& icons = form.Add<ui::ImageList>(u"imlicons", navigation);
    for (std::u16string_view key : {u"window_list", u"forward2", u"konqueror8"})
        icons.AddImage(key);
    ui::TreeView& tree = form.Add<ui::TreeView>(u"TreeView", navigation);
    tree.SetGeometry(kTree);
    tree.SetImageList(&icons);
    for (std::u16string_view timer : timers)
        form.Add<ui::Timer>(std::u16string(timer), navigation);

    // Covers the same rectangle that AddPage gives its frames.
    form.Add<ui::Picture>(u"PictureMain").SetGeometry(kPageArea);
    form.Add<ui::Picture>(u"PictArray", 10).SetGeometry(kButtonBar);
    ui::CommandButton& back = form.Add<ui::CommandButton>(u"cmdBack");
    back.SetCaption(u"Back");
    back.SetGeometry(kBackButton);
    // Only Back is disabled here; Write keeps the state it was created with.
    back.SetEnabled(false);
    ui::CommandButton& write = form.Add<ui::CommandButton>(u"cmdWriteParameter");
    write.SetCaption(u"Write");
    write.SetGeometry(kWriteButton);

    ui::StatusBar& status = form.Add<ui::StatusBar>(u"StatusBar");
    status.SetGeometry(kStatusBar);
    // The first panel added is panel 1, so the loop below continues from 2.
    status.AddPanel(u"Disconnected");
    for (int panel = 2; panel <= 4; ++panel)
        status.AddPanel();
}

void Refill(ui::ComboBox& combo, std::span<const std::u16string_view> items)
{
    // Without this the new items would follow the old ones and their positions would no longer
    // match `items`.
    combo.Clear();
    for (std::u16string_view item : items)
        combo.AddItem(item);
}

} // namespace FormLayout
