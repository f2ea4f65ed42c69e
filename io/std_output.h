// Standard output of the programs: line-buffered on a terminal, so progress
// shows as it is made; fully buffered into a file or pipe, where speed
// counts. Write failures are remembered, so a run whose output was lost
// (a full disk, /dev/full) can say so and end with its own status.
#pragma once

#include <streambuf>
#include <string>
#include <vector>

class Standard_Output {
 public:
  /// Routes std::cout through this buffer until destruction.
  Standard_Output();
  ~Standard_Output();
  Standard_Output(const Standard_Output&) = delete;
  Standard_Output& operator=(const Standard_Output&) = delete;

  bool line_buffered() const { return buffer_.line_mode; }
  /// Flushes std::cout and C stdio's stdout. True when everything ever
  /// written has landed; otherwise writes "PROGRAM: could not write
  /// standard output: REASON" to standard error and returns false.
  bool finish(const char* program);

 private:
  // Fully buffered: a put area over `space`. Line-buffered: no put area,
  // so that every character passes through overflow() and a line end is
  // seen as it is written; the line waits in `space` until then.
  struct Buffer : std::streambuf {
    explicit Buffer(int fd);
    int fd;
    bool line_mode;
    int error = 0;  // errno of the first failed write
    std::vector<char> space;
    std::size_t held = 0;  // line mode: characters waiting in `space`
    bool drain();

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

   private:
    bool write_out(const char* p, std::size_t n);
  };
  Buffer buffer_;
  std::streambuf* saved_;
};
