#pragma once

#include <functional>
#include <string>
#include <vector>

#include <RegexComponent/RegularExpressionCustom.h>

namespace RegexComponent {

// Collects the subject-text events of one component and can act inside them.
struct EventRecorder {
  struct Event {
    CPPStringArray parts;
    unsigned lineIndex;
    unsigned startOfLine;
  };

  std::vector<Event> events;
  unsigned stopAtEvent = 0;  // the grep event (1-based) that clears bcontinue; 0 for none
  std::function<void(RegularExpressionCustom&)> inside;  // runs inside every handler

  void OnMatch(TObject* sender, const CPPStringArray& parts, unsigned lineIndex,
               unsigned startOfLine) {
    events.push_back({parts, lineIndex, startOfLine});
    if (inside) inside(*static_cast<RegularExpressionCustom*>(sender));
  }

  void OnGrep(TObject* sender, const CPPStringArray& parts, unsigned lineIndex,
              unsigned startOfLine, bool& bcontinue) {
    OnMatch(sender, parts, lineIndex, startOfLine);
    if (events.size() == stopAtEvent) bcontinue = false;
  }

  // Assigns every subject-text event of `component` to this recorder.
  void Attach(RegularExpressionCustom& component) {
    component.OnMatching = MatchingEvent::Bind<&EventRecorder::OnMatch>(this);
    component.OnSearching = MatchingEvent::Bind<&EventRecorder::OnMatch>(this);
    component.OnGrepping = GreppingEvent::Bind<&EventRecorder::OnGrep>(this);
  }
};

}  // namespace RegexComponent
