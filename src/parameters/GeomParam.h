// Shape parameters: planar figures whose vertices come from parameters, tied
// parameters or constants. Before every model run the outlines are untangled,
// joined where they cross and circles shrunk clear of other outlines; the
// model receives each shape as a block of text, one vertex per line.
#ifndef VORLANE_PARAMETERS_GEOMPARAM_H
#define VORLANE_PARAMETERS_GEOMPARAM_H

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "parameters/Geometry.h"

// The section of the shapes, each between BeginShape and EndShape lines.
constexpr const char* kBeginGeomParams = "BeginGeomParams";
constexpr const char* kEndGeomParams = "EndGeomParams";

class ParameterGroup;

// Kinds reported by GetVertexList.
constexpr int GEOM_KIND_POLYGON = 0;
constexpr int GEOM_KIND_POLYLINE = 1;
constexpr int GEOM_KIND_CIRCLE = 2;

// Untangling gives up after this many shuffles (or 2·n!, when smaller).
constexpr int MAX_REORDER_PASSES = 1000;

class GeomParamABC {
 public:
  virtual ~GeomParamABC() = default;
  virtual void Destroy() = 0;
  // Evaluates the input vertices into the evaluated outline.
  virtual void Convert() = 0;
  // Untangles the outline; false when no simple outline was found.
  virtual bool Reorder() = 0;
  // Joins this shape to another one.
  virtual bool FixVertices(GeomParamABC* other) = 0;
  // Size of the buffer GetValAsStr needs (terminator included).
  virtual int GetValStrSize() const = 0;
  virtual void GetValAsStr(char* text) const = 0;
  virtual void Write(FILE* file, int mode) = 0;
  virtual const char* GetName() const = 0;
  // Takes over the vertex; appended at the end of the input list.
  virtual void InsertVertex(AUG_VERT_LIST_STRUCT* vertex) = 0;
  // The other side of a joining: vertices the caller inserts into its
  // segment s (owned by the caller), or null.
  virtual VertexList* FixVertex(const SEGMENT_2D_STRUCT* s) = 0;
  // The evaluated outline: a VertexList for kinds 0 and 1, a CIRCLE_2D_STRUCT
  // for kind 2.
  virtual void* GetVertexList(int* kind) = 0;
};

// The input vertices and the evaluated outline of a polyline or polygon,
// with the operations the three outline kinds share.
class ShapeOutline {
 public:
  ShapeOutline(bool closed, bool withZ) : m_bClosed(closed), m_bWithZ(withZ) {}
  ~ShapeOutline() { Destroy(); }
  ShapeOutline(const ShapeOutline&) = delete;
  ShapeOutline& operator=(const ShapeOutline&) = delete;

  void Destroy();
  void InsertVertex(AUG_VERT_LIST_STRUCT* vertex);
  void Convert();
  bool Reorder();
  // Joins this outline to the other shape's.
  void Join(GeomParamABC* other);
  VertexList* FixVertex(const SEGMENT_2D_STRUCT* s);
  std::string GetValText() const;
  int GetValStrSize() const { return static_cast<int>(GetValText().size()) + 1; }
  void GetValAsStr(char* text) const;
  void Write(FILE* file, int mode, const char* name) const;
  VertexList* GetFixed() const { return m_pFixed; }

 private:
  AUG_VERT_LIST_STRUCT* m_pInit = nullptr;
  VertexList* m_pFixed = nullptr;
  bool m_bClosed;
  bool m_bWithZ;
};

// Open polyline with a value z per vertex ("line3").
class GeomParamLine3 : public GeomParamABC {
 public:
  GeomParamLine3();
  explicit GeomParamLine3(const char* name);
  ~GeomParamLine3() override;
  GeomParamLine3(const GeomParamLine3&) = delete;
  GeomParamLine3& operator=(const GeomParamLine3&) = delete;
  void Destroy() override;
  void Convert() override { m_Outline.Convert(); }
  bool Reorder() override { return m_Outline.Reorder(); }
  bool FixVertices(GeomParamABC* other) override;
  int GetValStrSize() const override { return m_Outline.GetValStrSize(); }
  void GetValAsStr(char* text) const override { m_Outline.GetValAsStr(text); }
  void Write(FILE* file, int mode) override { m_Outline.Write(file, mode, GetName()); }
  const char* GetName() const override { return m_Name.c_str(); }
  void InsertVertex(AUG_VERT_LIST_STRUCT* vertex) override { m_Outline.InsertVertex(vertex); }
  VertexList* FixVertex(const SEGMENT_2D_STRUCT* s) override { return m_Outline.FixVertex(s); }
  void* GetVertexList(int* kind) override;

 private:
  std::string m_Name;
  ShapeOutline m_Outline{false, true};
  bool m_Destroyed = false;
};

// Closed polygon with a value z per vertex ("poly3").
class GeomParamPoly3 : public GeomParamABC {
 public:
  GeomParamPoly3();
  explicit GeomParamPoly3(const char* name);
  ~GeomParamPoly3() override;
  GeomParamPoly3(const GeomParamPoly3&) = delete;
  GeomParamPoly3& operator=(const GeomParamPoly3&) = delete;
  void Destroy() override;
  void Convert() override { m_Outline.Convert(); }
  bool Reorder() override { return m_Outline.Reorder(); }
  bool FixVertices(GeomParamABC* other) override;
  int GetValStrSize() const override { return m_Outline.GetValStrSize(); }
  void GetValAsStr(char* text) const override { m_Outline.GetValAsStr(text); }
  void Write(FILE* file, int mode) override { m_Outline.Write(file, mode, GetName()); }
  const char* GetName() const override { return m_Name.c_str(); }
  void InsertVertex(AUG_VERT_LIST_STRUCT* vertex) override { m_Outline.InsertVertex(vertex); }
  VertexList* FixVertex(const SEGMENT_2D_STRUCT* s) override { return m_Outline.FixVertex(s); }
  void* GetVertexList(int* kind) override;

 private:
  std::string m_Name;
  ShapeOutline m_Outline{true, true};
  bool m_Destroyed = false;
};

// Closed polygon in x and y only ("poly2"); inserted vertices get z 0.
class GeomParamPoly2 : public GeomParamABC {
 public:
  GeomParamPoly2();
  explicit GeomParamPoly2(const char* name);
  ~GeomParamPoly2() override;
  GeomParamPoly2(const GeomParamPoly2&) = delete;
  GeomParamPoly2& operator=(const GeomParamPoly2&) = delete;
  void Destroy() override;
  void Convert() override { m_Outline.Convert(); }
  bool Reorder() override { return m_Outline.Reorder(); }
  bool FixVertices(GeomParamABC* other) override;
  int GetValStrSize() const override { return m_Outline.GetValStrSize(); }
  void GetValAsStr(char* text) const override { m_Outline.GetValAsStr(text); }
  void Write(FILE* file, int mode) override { m_Outline.Write(file, mode, GetName()); }
  const char* GetName() const override { return m_Name.c_str(); }
  void InsertVertex(AUG_VERT_LIST_STRUCT* vertex) override { m_Outline.InsertVertex(vertex); }
  VertexList* FixVertex(const SEGMENT_2D_STRUCT* s) override { return m_Outline.FixVertex(s); }
  void* GetVertexList(int* kind) override;

 private:
  std::string m_Name;
  ShapeOutline m_Outline{true, false};
  bool m_Destroyed = false;
};

class GeomParamCirc4 : public GeomParamABC {
 public:
  GeomParamCirc4();
  // Takes over the input circle.
  GeomParamCirc4(const char* name, AUG_CIRCLE_STRUCT* circle);
  ~GeomParamCirc4() override;
  GeomParamCirc4(const GeomParamCirc4&) = delete;
  GeomParamCirc4& operator=(const GeomParamCirc4&) = delete;
  void Destroy() override;
  void Convert() override;
  bool Reorder() override { return true; }
  bool FixVertices(GeomParamABC* other) override;
  int GetValStrSize() const override;
  void GetValAsStr(char* text) const override;
  void Write(FILE* file, int mode) override;
  const char* GetName() const override { return m_Name.c_str(); }
  void InsertVertex(AUG_VERT_LIST_STRUCT* /*vertex*/) override {}
  VertexList* FixVertex(const SEGMENT_2D_STRUCT* s) override;
  void* GetVertexList(int* kind) override;

 private:
  // Shrinks the circle to r and writes r back into the radius parameter.
  void Shrink(double r);

  std::string m_Name;
  AUG_CIRCLE_STRUCT* m_pInit = nullptr;
  CIRCLE_2D_STRUCT m_Circle{0.0, 0.0, 0.0};
  double m_Z = 0.0;
  bool m_Destroyed = false;
};

// Input records from the words of one vertex or circle line: each word is kept
// as a constant, as the decision-vector parameter of that name and as the tied
// parameter of that name (when they exist).
AUG_VERT_LIST_STRUCT* InitAugVertex(const ParameterGroup* group, const char* x, const char* y,
                                    const char* z);
AUG_CIRCLE_STRUCT* InitAugCircle(const ParameterGroup* group, const char* x, const char* y,
                                 const char* z, const char* r);

// Reads the BeginGeomParams section into shapes, in input order. Every input
// error ends the run.
void ReadGeomParams(const char* fileName, const ParameterGroup* group,
                    std::vector<std::unique_ptr<GeomParamABC>>& shapes);

// Converts, untangles and joins every shape; false (with warnings) when a
// shape could not be untangled.
bool FixGeometry(const std::vector<std::unique_ptr<GeomParamABC>>& shapes);

#endif  // VORLANE_PARAMETERS_GEOMPARAM_H
