// What a running conversion tells the one who runs it: its warnings as they are found, and how
// far the rows of each table have come. The command line shows them on standard error.
#pragma once

#include <cstdint>
#include <string>

class CZelConversionObserver {
 public:
  virtual ~CZelConversionObserver() = default;

  // One sentence (UTF-8, naming the object) about something changed or left out.
  virtual void Warning(const std::string& sentence) = 0;
  // The number of warnings so far.
  virtual int64_t Warnings() const = 0;
  // A passing note on what is being done ("Reading shop.db ..."), replaced by the next.
  virtual void Transient(const std::string& text) = 0;
  // The rows of the table `name` begin; `total` rows are to come.
  virtual void BeginTable(const std::string& name, int64_t total) = 0;
  // `done` rows of the current table are written.
  virtual void Rows(int64_t done) = 0;
  // The current table is complete.
  virtual void EndTable() = 0;
  // The conversion stopped; an error follows.
  virtual void Stop() = 0;
};
