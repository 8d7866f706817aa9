#pragma once

#include <deque>
#include <functional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include "ports/FormHost.h"

namespace linkshelf {

// Shows the forms' views over their models, parented to the main window.
// One view factory per model type: a new dialog registers its view in
// FormViews.cpp and is shown through Show like every other. It lives with
// the views because it builds them; the models reach it only through
// FormHost.
class QtFormHost final : public FormHost {
 public:
  // What a view is built with: its parent, and what it calls after every
  // event it handled, so the main window mirrors what the dialog changed in
  // its model (a new category).
  struct ViewContext {
    QWidget* parent = nullptr;
    std::function<void()> changed;
  };
  template <class Form>
  using Factory = std::function<QDialog*(Form&, const ViewContext&)>;

  // Registers the program's views (FormViews.cpp).
  QtFormHost();

  template <class Form>
  void Register(Factory<Form> make) {
    factories_[std::type_index(typeid(Form))] = [make = std::move(make)](FormModel& form, const ViewContext& c) {
      return make(static_cast<Form&>(form), c);
    };
  }

  void SetMainWindow(QWidget* window, std::function<void()> onChange);

  void Show(FormModel& form, ShowMode mode) override;
  void CloseOtherForms() override;

  // For tests of the views: once Script() is called, a form is shown without
  // a modal loop, the next queued act runs on its view (clicking its
  // buttons as a user would), and a modal form still open afterwards is
  // cancelled, its name recorded in `unanswered`, so a test fails rather
  // than waits.
  using Act = std::function<void(QDialog&)>;
  void Script() { scripted_ = true; }
  void ActOnNext(Act act) { acts_.push_back(std::move(act)); }
  std::vector<std::string> unanswered;

 private:
  void Changed() const;
  void RunScripted(QDialog& view, ShowMode mode, const std::string& name);
  std::unordered_map<std::type_index, Factory<FormModel>> factories_;
  QPointer<QWidget> main_;
  std::function<void()> onChange_;
  // In the order they were opened, with the model each shows.
  std::vector<std::pair<FormModel*, QPointer<QDialog>>> open_;
  bool scripted_ = false;
  std::deque<Act> acts_;
};

// The view factories of the program's forms, one line per form.
void RegisterFormViews(QtFormHost& host);

}  // namespace linkshelf
