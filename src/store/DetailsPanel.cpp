/*
 * Builds the details side of the window as plain control records: the constructor fixes the place,
 * text and starting state of five boxes, their captions and a button, while Disable and Clear
 * later change only the boxes' state and text.
 */
#include "store/DetailsPanel.h"

namespace linkshelf {

namespace {
Control Make(std::string name, Twips place, std::string caption = {}) {
  Control c;
  c.name = std::move(name);
  c.place = place;
  c.caption = std::move(caption);
  return c;
}

// The captions stand left of their boxes, from the panel's left edge to just
// before the box, on the box's first line.
Control Caption(std::string name, std::string caption, const Control& box) {
  // The width is what remains between the left edge at 3600 and the box, less a gap of 60: for
  // txtName at left 4200, top 840, the caption gets top 870 and width 540.
  return Make(std::move(name), {3600, box.place.top + 30, box.place.left - 3600 - 60, 255}, std::move(caption));
}
}  // namespace

DetailsPanel::DetailsPanel(DataFile& file, Dialogs& dialogs, Clock& clock, Shell& shell)
    : file_(file), dialogs_(dialogs), clock_(clock), shell_(shell) {
  lblDetailHead = Make("lblDetailHead", {3600, 240, 3255, 255}, "Details");
  txtName = Make("txtName", {4200, 840, 2655, 285});
  txtAddress = Make("txtAddress", {4320, 1200, 2535, 285});
  txtDescription = Make("txtDescription", {4560, 1560, 2295, 885});
  txtLstVisit = Make("txtLstVisit", {4440, 2760, 1575, 285});
  txtAdditionDate = Make("txtAdditionDate", {4800, 3120, 1455, 285});
  btnGo = Make("btnGo", {4440, 3840, 1575, 495}, "Go!");
  for (Control* box : {&txtName, &txtAddress, &txtDescription, &txtLstVisit, &txtAdditionDate}) box->enabled = false;
  txtLstVisit.locked = true;
  txtAdditionDate.locked = true;
  // The captions take their places from the boxes, so the boxes must be made first.
  lblName = Caption("lblName", "Name:", txtName);
  lblAddress = Caption("lblAddress", "Address:", txtAddress);
  lblDescription = Caption("lblDescription", "Description:", txtDescription);
  lblLstVisit = Caption("lblLstVisit", "Last Visit:", txtLstVisit);
  lblAdditionDate = Caption("lblAdditionDate", "Addition Date:", txtAdditionDate);
}

// Leaves the two date boxes as they are.
void DetailsPanel::Disable() {
  txtName.enabled = false;
  txtAddress.enabled = false;
  txtDescription.enabled = false;
}

// Empties the text only; enabled and locked stay as they were.
void DetailsPanel::Clear() {
  for (Control* box : {&txtName, &txtAddress, &txtDescription, &txtLstVisit, &txtAdditionDate}) box->caption.clear();
}

}  // namespace linkshelf
