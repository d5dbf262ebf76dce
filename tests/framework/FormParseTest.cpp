// The form reader on a stream, apart from any component: it reads line by
// line and stops at the first bad line, so an endless or foreign input costs
// no more than that line.

#include <gtest/gtest.h>

#include <cstddef>
#include <istream>
#include <streambuf>
#include <string>
#include <utility>

#include <RegexComponent/framework/FormFile.h>

namespace Framework {
namespace {

const std::string kHead = "object R: RegularExpression\n";

// Never ends: `head`, then `fill` again and again. Counts the bytes it handed out.
class EndlessInput : public std::streambuf {
 public:
  EndlessInput(std::string head, std::string fill)
      : head_(std::move(head)), fill_(std::move(fill)) {}
  std::size_t Delivered() const { return delivered_; }

 protected:
  int_type underflow() override {
    chunk_.clear();
    while (chunk_.size() < 4096) {
      if (next_ < head_.size()) {
        chunk_ += head_[next_++];
      } else {
        chunk_ += fill_;
      }
    }
    delivered_ += chunk_.size();
    setg(chunk_.data(), chunk_.data(), chunk_.data() + chunk_.size());
    return traits_type::to_int_type(chunk_[0]);
  }

 private:
  std::string head_, fill_, chunk_;
  std::size_t next_ = 0;
  std::size_t delivered_ = 0;
};

// A stream is read line by line and refused at its first bad line, however
// much follows (a form named as /dev/zero, or a log file given by mistake).
TEST(FormFile, StreamIsRefusedAtItsFirstBadLineWithoutReadingOn) {
  const struct {
    std::string head, fill, message;
  } cases[] = {
      {"", std::string(1, '\0'), "line 1: the line is longer than 1024 bytes"},
      {kHead + "  Expression = 'a'\n", "x", "line 3: the line is longer than 1024 bytes"},
      {kHead + "  Expression = 'a'\n  Expression 'b'\n", "  Tag = 1\n",
       "line 3: expected '=' after Expression, found a quoted string"},
      {"", "INFO all is well\n", "line 1: expected 'object', found 'INFO'"},
  };
  for (const auto& c : cases) {
    EndlessInput source(c.head, c.fill);
    std::istream in(&source);
    try {
      ParseForm(in);
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const FormError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_LE(source.Delivered(), 8192u) << c.message;
  }
}

}  // namespace
}  // namespace Framework
