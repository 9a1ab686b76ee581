// A dense matrix that owns its cells: one zeroed block of rows x cols doubles,
// reached through row pointers so that the routines of MatrixRoutines.h and
// the callers that index m[i][j] take it as it is.
#ifndef VORLANE_CORE_MATRIX_H
#define VORLANE_CORE_MATRIX_H

#include <algorithm>
#include <cstddef>
#include <vector>

class Matrix {
 public:
  Matrix() = default;
  Matrix(int numRows, int numCols) { Resize(numRows, numCols); }
  // A copy would have to rebuild its row pointers; nothing needs one. A move
  // keeps the block, so the moved row pointers stay valid.
  Matrix(const Matrix&) = delete;
  Matrix& operator=(const Matrix&) = delete;
  Matrix(Matrix&&) = default;
  Matrix& operator=(Matrix&&) = default;

  // Every cell becomes 0; a non-positive size leaves the matrix empty.
  void Resize(int numRows, int numCols) {
    const size_t r = static_cast<size_t>(numRows > 0 ? numRows : 0);
    const size_t c = static_cast<size_t>(numCols > 0 ? numCols : 0);
    m_Cells.assign(r * c, 0.0);
    m_Rows.assign(r, nullptr);
    for (size_t i = 0; i < r; i++) m_Rows[i] = m_Cells.data() + i * c;
    m_NumCols = c;
  }

  // Gives the memory back.
  void Clear() {
    std::vector<double>().swap(m_Cells);
    std::vector<double*>().swap(m_Rows);
    m_NumCols = 0;
  }

  void Fill(double value) { std::fill(m_Cells.begin(), m_Cells.end(), value); }

  // Null when the matrix is empty.
  double** Ptr() { return m_Rows.empty() ? nullptr : m_Rows.data(); }
  double* operator[](size_t row) { return m_Rows[row]; }
  const double* operator[](size_t row) const { return m_Rows[row]; }

  // The cells row after row, for whole-matrix messages.
  double* Data() { return m_Cells.data(); }
  size_t Size() const { return m_Cells.size(); }
  size_t Rows() const { return m_Rows.size(); }
  size_t Cols() const { return m_NumCols; }

 private:
  std::vector<double> m_Cells;
  std::vector<double*> m_Rows;
  size_t m_NumCols = 0;
};

#endif  // VORLANE_CORE_MATRIX_H
