/*
 * Reads geometry shapes from the input and repairs them under the current parameter values.
 * ReadGeomParams builds each shape from words that are constants or names of parameters or tied
 * parameters. FixGeometry then evaluates the shapes, shuffles outlines whose edges cross, and
 * joins the shapes pair by pair: outlines gain vertices where they meet, and circles shrink. Lines
 * and polygons delegate to a ShapeOutline, which keeps the input vertices apart from the evaluated
 * list that the repair changes. The value texts come from that evaluated state, so Convert has to
 * run before them.
 */
#include "parameters/GeomParam.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/Exception.h"
#include "core/LineReader.h"
#include "core/NumberText.h"
#include "core/RandomNumbers.h"
#include "core/TextSize.h"
#include "parameters/ParameterABC.h"
#include "parameters/ParameterGroup.h"
#include "parameters/TiedParam.h"

namespace {

bool Near(double a, double b) { return std::fabs(a - b) < GEOM_TOLERANCE; }

// Holds pointers to the list's own nodes, so changes made through the vector, as in Shuffle,
// change the outline itself.
std::vector<VertexList*> Nodes(VertexList* list) {
  std::vector<VertexList*> nodes;
  for (VertexList* v = list; v != nullptr; v = v->pNxt) nodes.push_back(v);
  return nodes;
}

SEGMENT_2D_STRUCT Edge(const VertexList* p, const VertexList* q) {
  return SEGMENT_2D_STRUCT{p->x, p->y, q->x, q->y};
}

// The edge that starts at p: to the next vertex, or for a polygon's last
// vertex the closing edge back to the head; false when p starts no edge.
bool EdgeEnd(VertexList* head, VertexList* p, bool closed, VertexList** q) {
  *q = p->pNxt;
  if (*q != nullptr) return true;
  // A lone vertex is its own head and gets no closing edge, which would have zero length.
  if (!closed || p == head) return false;
  *q = head;
  return true;
}

// Any two edges crossing properly; a polygon's closing edge takes part only
// as the later edge.
bool HasCrossing(const std::vector<VertexList*>& v, bool closed) {
  const size_t n = v.size();
  if (n < 2) return false;
  // A polygon with 4 vertices has edges 0 to 3, the last from vertex 3 to vertex 0 by way of the
  // modulo below; an open line of 4 has edges 0 to 2.
  const size_t numEdges = closed ? n : n - 1;
  for (size_t a = 0; a + 1 < n; a++) {
    const SEGMENT_2D_STRUCT ea = Edge(v[a], v[a + 1]);
    for (size_t b = a + 1; b < numEdges; b++) {
      const SEGMENT_2D_STRUCT eb = Edge(v[b], v[(b + 1) % n]);
      POINT_2D_STRUCT pt;
      if (SegIntersect(&ea, &eb, &pt) == 3) return true;
    }
  }
  return false;
}

// Vertex 0 stays; the z values stay with their positions.
void Shuffle(const std::vector<VertexList*>& v) {
  const int n = static_cast<int>(v.size());
  // With 4 vertices, k = 1 swaps with one of positions 1 to 3 and k = 2 with one of positions 1 to
  // 2. Fewer than 3 vertices are left alone.
  for (int k = 1; k <= n - 2; k++) {
    const unsigned r = static_cast<unsigned>(MyRand()) % static_cast<unsigned>(n - k);
    VertexList* other = v[1 + r];
    std::swap(v[k]->x, other->x);
    std::swap(v[k]->y, other->y);
  }
}

// 2·n!, or 0 when it does not fit a 32-bit count.
long ShuffleBound(int n) {
  // 12! is 479001600 and its double 958003200 still fits 32 bits, while 13! is 6227020800 and does
  // not. Reorder takes the 0 as the sign not to shuffle.
  if (n >= 13) return 0;
  long f = 1;
  for (int i = 2; i <= n; i++) f *= i;
  return 2 * f;
}

// z of a vertex inserted between p and q, weighted by its distances to them.
double InterpolateZ(const VertexList* p, const VertexList* q, double x, double y) {
  const double dp = std::hypot(x - p->x, y - p->y);
  const double dq = std::hypot(x - q->x, y - q->y);
  // Each z is weighted by the distance to the other end, so the nearer end counts more: z values
  // 10 and 20 at distances 1 and 3 give (10*3 + 20*1) / 4 = 12.5.
  return (p->z * dq + q->z * dp) / (dp + dq);
}

// "%.6lf" texts of any length.
std::string FormatVertex(const VertexList* v, bool withZ) {
  const int len = withZ ? snprintf(nullptr, 0, "%.6lf  %.6lf  %.6lf", v->x, v->y, v->z)
                        : snprintf(nullptr, 0, "%.6lf  %.6lf", v->x, v->y);
  std::vector<char> buf(static_cast<size_t>(len) + 1);
  if (withZ) {
    snprintf(buf.data(), buf.size(), "%.6lf  %.6lf  %.6lf", v->x, v->y, v->z);
  } else {
    snprintf(buf.data(), buf.size(), "%.6lf  %.6lf", v->x, v->y);
  }
  return std::string(buf.data());
}

}  // namespace

/* ---------------- outline shared by polylines and polygons ---------------- */

void ShapeOutline::Destroy() {
  DestroyAugVertexList(m_pInit);
  m_pInit = nullptr;
  DestroyVertexList(m_pFixed);
  m_pFixed = nullptr;
}

void ShapeOutline::InsertVertex(AUG_VERT_LIST_STRUCT* vertex) {
  if (vertex == nullptr) return;
  vertex->pNxt = nullptr;
  AUG_VERT_LIST_STRUCT** link = &m_pInit;
  while (*link != nullptr) link = &(*link)->pNxt;
  *link = vertex;
}

// The evaluated nodes are reused; nodes beyond the input count (vertices
// inserted by the last joining) are freed.
void ShapeOutline::Convert() {
  // link points at the slot for the next node, which makes the empty list and the end of a short
  // list the same case. With 4 input vertices and 6 evaluated ones, the first 4 nodes are
  // overwritten and the last 2 freed.
  VertexList** link = &m_pFixed;
  for (const AUG_VERT_LIST_STRUCT* a = m_pInit; a != nullptr; a = a->pNxt) {
    if (*link == nullptr) *link = new VertexList{0.0, 0.0, 0.0, nullptr};
    ConvertAugVertex(a, *link);
    link = &(*link)->pNxt;
  }
  DestroyVertexList(*link);
  *link = nullptr;
}

bool ShapeOutline::Reorder() {
  if (m_pInit == nullptr) return true;

  // Movable: some x or y follows a parameter. Write-back: every x and y is a
  // decision variable, all x (and all y) with the bounds of the first vertex.
  const AUG_VERT_LIST_STRUCT* first = m_pInit;
  bool movable = false;
  // Shuffling moves one vertex's x to another vertex, so equal bounds are what keeps each value
  // within range wherever it lands.
  bool writeBack = first->px != nullptr && first->py != nullptr;
  int n = 0;
  for (const AUG_VERT_LIST_STRUCT* a = m_pInit; a != nullptr; a = a->pNxt, n++) {
    if (a->px || a->py || a->tx || a->ty) movable = true;
    // After a failed check the bounds are no longer read, as first->px or first->py may be null.
    if (!writeBack) continue;
    if (a->px == nullptr || a->py == nullptr || a->px->GetLwrBnd() != first->px->GetLwrBnd() ||
        a->px->GetUprBnd() != first->px->GetUprBnd() ||
        a->py->GetLwrBnd() != first->py->GetLwrBnd() ||
        a->py->GetUprBnd() != first->py->GetUprBnd()) {
      writeBack = false;
    }
  }
  if (!movable) return true;

  const std::vector<VertexList*> v = Nodes(m_pFixed);
  bool untangled = false;
  const long bound = ShuffleBound(n);
  if (bound == 0) {
    // Too many orderings to try: a single search decides.
    untangled = !HasCrossing(v, m_bClosed);
  } else {
    // Random shuffles rarely untangle many vertices, so the passes are capped
    // rather than spending 2·n! of them before every model run.
    const long passes = std::min<long>(bound, MAX_REORDER_PASSES);
    // The search comes before the shuffle, so an outline without crossings keeps its order. For 4
    // vertices the bound is 2 * 24 = 48 passes, or MAX_REORDER_PASSES if that is smaller.
    for (long pass = 0; pass < passes; pass++) {
      if (!HasCrossing(v, m_bClosed)) {
        untangled = true;
        break;
      }
      Shuffle(v);
    }
  }

  // Each position's x and y go to the parameters of the input vertex at that position, so that the
  // parameters carry the order found here. This relies on one evaluated node per input vertex,
  // which holds only before Join inserts more.
  if (writeBack) {
    size_t i = 0;
    for (const AUG_VERT_LIST_STRUCT* a = m_pInit; a != nullptr && i < v.size(); a = a->pNxt, i++) {
      a->px->SetEstVal(v[i]->x);
      a->py->SetEstVal(v[i]->y);
    }
  } else {
    LogError(ERR_PRM_MISMATCH, "Can't back-propagate reordering");
  }
  return untangled;
}

// Offers each edge of this outline to the other shape, which answers with vertices to insert or
// with null. One answer covers one meeting point, so the shortened edge is offered again until
// null comes back: if C splits edge A-B, A-C is tried next and then C-B. The other shape may
// change in the same calls, by a new vertex in an outline or a smaller radius in a circle.
void ShapeOutline::Join(GeomParamABC* other) {
  VertexList* p = m_pFixed;
  VertexList* q = nullptr;
  while (p != nullptr && EdgeEnd(m_pFixed, p, m_bClosed, &q)) {
    const SEGMENT_2D_STRUCT s = Edge(p, q);
    VertexList* inserted = other->FixVertex(&s);
    if (inserted == nullptr) {
      p = p->pNxt;
      continue;
    }
    VertexList* last = inserted;
    // FixVertex returns its node with z at 0, so the height is set here from this outline's own
    // edge ends; the loop also finds the tail for the splice.
    for (VertexList* v = inserted; v != nullptr; v = v->pNxt) {
      v->z = m_bWithZ ? InterpolateZ(p, q, v->x, v->y) : 0.0;
      last = v;
    }
    // On a polygon's closing edge p->pNxt is null, so the new vertices land behind the last one
    // and the closing edge starts from them afterwards.
    last->pNxt = p->pNxt;
    p->pNxt = inserted;
    // The edge from p to the first inserted vertex is offered again.
  }
}

// Looks for the first edge that meets s. Result 1 puts a vertex into this outline, 2 returns one
// for the caller's outline, and 3 does both; the caller owns the returned node. The search stops
// at that edge even when nothing is returned.
VertexList* ShapeOutline::FixVertex(const SEGMENT_2D_STRUCT* s) {
  VertexList* q = nullptr;
  for (VertexList* p = m_pFixed; p != nullptr && EdgeEnd(m_pFixed, p, m_bClosed, &q); p = p->pNxt) {
    const SEGMENT_2D_STRUCT e = Edge(p, q);
    POINT_2D_STRUCT pt;
    const int result = SegIntersect(&e, s, &pt);
    if (result < 1) continue;
    if (result == 1 || result == 3) {
      const double z = m_bWithZ ? InterpolateZ(p, q, pt.x, pt.y) : 0.0;
      p->pNxt = new VertexList{pt.x, pt.y, z, p->pNxt};
    }
    if (result == 2 || result == 3) return new VertexList{pt.x, pt.y, 0.0, nullptr};
    return nullptr;
  }
  return nullptr;
}

std::string ShapeOutline::GetValText() const {
  std::string text;
  const VertexList* prev = nullptr;
  for (const VertexList* v = m_pFixed; v != nullptr; prev = v, v = v->pNxt) {
    // prev is the node just before, printed or not, so a run of vertices each close to the last is
    // reduced to its first one. z is not compared.
    if (prev != nullptr && Near(v->x, prev->x) && Near(v->y, prev->y)) continue;
    if (!text.empty()) text += '\n';
    text += FormatVertex(v, m_bWithZ);
  }
  return text;
}

void ShapeOutline::GetValAsStr(char* text) const {
  const std::string value = GetValText();
  // The length is not limited here, so the caller's buffer must hold the whole text and its
  // terminator.
  std::memcpy(text, value.c_str(), value.size() + 1);
}

void ShapeOutline::Write(FILE* file, int mode, const char* name) const {
  if (mode != WRITE_DBG) return;
  fprintf(file, "Name = %s\n", name);
  for (const AUG_VERT_LIST_STRUCT* a = m_pInit; a != nullptr; a = a->pNxt) {
    // Evaluating into a local vertex shows the input vertices under the current parameters,
    // without those inserted by joining, and leaves the evaluated outline untouched.
    VertexList v{0.0, 0.0, 0.0, nullptr};
    ConvertAugVertex(a, &v);
    fprintf(file, "x-coord = %lf\n", v.x);
    fprintf(file, "y-coord = %lf\n", v.y);
    if (m_bWithZ) fprintf(file, "z-value = %lf\n", v.z);
  }
}

/* ---------------- the three outline kinds ---------------- */

GeomParamLine3::GeomParamLine3() { IncCtorCount(); }
GeomParamLine3::GeomParamLine3(const char* name) : m_Name(name) { IncCtorCount(); }
GeomParamLine3::~GeomParamLine3() { Destroy(); }

void GeomParamLine3::Destroy() {
  // The flag lets an explicit Destroy be followed by the destructor with a single count; the other
  // shapes work the same way.
  if (m_Destroyed) return;
  m_Destroyed = true;
  m_Name.clear();
  m_Outline.Destroy();
  IncDtorCount();
}

bool GeomParamLine3::FixVertices(GeomParamABC* other) {
  m_Outline.Join(other);
  return true;
}

void* GeomParamLine3::GetVertexList(int* kind) {
  *kind = GEOM_KIND_POLYLINE;
  return m_Outline.GetFixed();
}

GeomParamPoly3::GeomParamPoly3() { IncCtorCount(); }
GeomParamPoly3::GeomParamPoly3(const char* name) : m_Name(name) { IncCtorCount(); }
GeomParamPoly3::~GeomParamPoly3() { Destroy(); }

void GeomParamPoly3::Destroy() {
  if (m_Destroyed) return;
  m_Destroyed = true;
  m_Name.clear();
  m_Outline.Destroy();
  IncDtorCount();
}

bool GeomParamPoly3::FixVertices(GeomParamABC* other) {
  m_Outline.Join(other);
  return true;
}

void* GeomParamPoly3::GetVertexList(int* kind) {
  *kind = GEOM_KIND_POLYGON;
  return m_Outline.GetFixed();
}

GeomParamPoly2::GeomParamPoly2() { IncCtorCount(); }
GeomParamPoly2::GeomParamPoly2(const char* name) : m_Name(name) { IncCtorCount(); }
GeomParamPoly2::~GeomParamPoly2() { Destroy(); }

void GeomParamPoly2::Destroy() {
  if (m_Destroyed) return;
  m_Destroyed = true;
  m_Name.clear();
  m_Outline.Destroy();
  IncDtorCount();
}

bool GeomParamPoly2::FixVertices(GeomParamABC* other) {
  m_Outline.Join(other);
  return true;
}

void* GeomParamPoly2::GetVertexList(int* kind) {
  *kind = GEOM_KIND_POLYGON;
  return m_Outline.GetFixed();
}

/* ---------------- circle ---------------- */

GeomParamCirc4::GeomParamCirc4() { IncCtorCount(); }

GeomParamCirc4::GeomParamCirc4(const char* name, AUG_CIRCLE_STRUCT* circle)
    : m_Name(name), m_pInit(circle) {
  IncCtorCount();
}

GeomParamCirc4::~GeomParamCirc4() { Destroy(); }

void GeomParamCirc4::Destroy() {
  if (m_Destroyed) return;
  m_Destroyed = true;
  m_Name.clear();
  delete m_pInit;
  m_pInit = nullptr;
  IncDtorCount();
}

void GeomParamCirc4::Convert() {
  if (m_pInit != nullptr) ConvertAugCircle(m_pInit, &m_Circle, &m_Z);
}

// The radius is written back only when it is a parameter of its own. For a constant or tied radius
// the change lives in m_Circle until the next Convert.
void GeomParamCirc4::Shrink(double r) {
  m_Circle.r = r;
  if (m_pInit != nullptr && m_pInit->pr != nullptr) m_pInit->pr->SetEstVal(r);
}

// A circle gives way by shrinking and returns null, so Join inserts nothing for it and moves on.
VertexList* GeomParamCirc4::FixVertex(const SEGMENT_2D_STRUCT* s) {
  double r;
  if (CircSegIntersect(&m_Circle, s, &r)) Shrink(r);
  return nullptr;
}

bool GeomParamCirc4::FixVertices(GeomParamABC* other) {
  int kind = -1;
  void* outline = other->GetVertexList(&kind);
  // With centres 5 apart and radii 3 and 4, the circles overlap and this one shrinks to just under
  // 1, leaving a gap of GEOM_TOLERANCE; the other keeps its radius. If this centre lies within the
  // other circle the difference is negative, and the radius becomes GEOM_TOLERANCE.
  if (kind == GEOM_KIND_CIRCLE) {
    const CIRCLE_2D_STRUCT* c2 = static_cast<const CIRCLE_2D_STRUCT*>(outline);
    const double d = std::hypot(m_Circle.x - c2->x, m_Circle.y - c2->y);
    if (d <= m_Circle.r + GEOM_TOLERANCE + c2->r) {
      Shrink(std::max(GEOM_TOLERANCE, d - GEOM_TOLERANCE - c2->r));
    }
    return true;
  }
  VertexList* head = static_cast<VertexList*>(outline);
  VertexList* q = nullptr;
  for (VertexList* p = head; p != nullptr && EdgeEnd(head, p, kind == GEOM_KIND_POLYGON, &q);
       p = p->pNxt) {
    const SEGMENT_2D_STRUCT s = Edge(p, q);
    FixVertex(&s);
  }
  return true;
}

// The size includes the terminator, and the format must stay the same as in GetValAsStr, which
// uses this size as its limit.
int GeomParamCirc4::GetValStrSize() const {
  return snprintf(nullptr, 0, "%.6lf  %.6lf  %.6lf  %.6lf", m_Circle.x, m_Circle.y, m_Z,
                  m_Circle.r) +
         1;
}

void GeomParamCirc4::GetValAsStr(char* text) const {
  snprintf(text, static_cast<size_t>(GetValStrSize()), "%.6lf  %.6lf  %.6lf  %.6lf", m_Circle.x,
           m_Circle.y, m_Z, m_Circle.r);
}

void GeomParamCirc4::Write(FILE* file, int mode) {
  if (mode != WRITE_DBG) return;
  Convert();
  fprintf(file, "Name = %s\n", m_Name.c_str());
  fprintf(file, "x-ctr  = %lf\n", m_Circle.x);
  fprintf(file, "y-ctr  = %lf\n", m_Circle.y);
  fprintf(file, "z-val  = %lf\n", m_Z);
  fprintf(file, "radius = %lf\n", m_Circle.r);
}

void* GeomParamCirc4::GetVertexList(int* kind) {
  *kind = GEOM_KIND_CIRCLE;
  return &m_Circle;
}

/* ---------------- reading and repair ---------------- */

namespace {

constexpr const char* GEOM_READER = "InitGeomParams()";

bool BeginsWith(const char* line, const char* word) {
  return std::strncmp(line, word, std::strlen(word)) == 0;
}

// The words of a vertex line; every word but the last must be followed by
// more text.
std::vector<std::string> VertexWords(const char* line, int count) {
  std::vector<std::string> words;
  const char* p = line;
  for (int i = 0; i < count; i++) {
    char word[TEXT_SIZE];
    int j = ExtractString(p, word);
    if (i < count - 1) {
      ValidateExtraction(j, i, count, GEOM_READER);
      p += j;
    }
    words.emplace_back(word);
  }
  return words;
}

// A coordinate word of shape name names a parameter or tied parameter, or is
// a constant: a finite number (for a radius not below 0); anything else ends
// the run naming the shape, the coordinate and the word.
void CheckCoordinate(const ParameterGroup* group, const std::string& word, const char* name,
                     const char* what) {
  // Names are looked up before numbers, so a word that is both is taken as a name. A radius given
  // by name is not range-checked here.
  if ((group->GetParamPtr(word.c_str()) != nullptr) ||
      (group->GetTiedParamPtr(word.c_str()) != nullptr)) {
    return;
  }
  const std::string subject = std::string("Geometry shape ") + name + ", " + what;
  const double value = WordReal(word.c_str(), subject.c_str());
  if ((std::strcmp(what, "radius") == 0) && (value < 0.0)) {
    RefuseWord(word.c_str(), subject.c_str(), "must be at least 0");
  }
}

void ResolveWord(const ParameterGroup* group, const char* word, ParameterABC** p, TiedParamABC** t,
                 double* constant) {
  // A word that names a parameter leaves the constant at 0.
  *constant = 0.0;
  // The result is not looked at: in ReadShape the word has already passed CheckCoordinate, so it
  // is a name or a finite number by now.
  ParseReal(word, constant);
  *p = group->GetParamPtr(word);
  *t = group->GetTiedParamPtr(word);
}

// Reads one shape, from the line after "BeginShape" through its "EndShape".
std::unique_ptr<GeomParamABC> ReadShape(FILE* file, const char* fileName,
                                        const ParameterGroup* group, int index) {
  const char* line = GetNxtDataLine(file, fileName);
  if (BeginsWith(line, "EndShape") || BeginsWith(line, kEndGeomParams)) {
    FatalAllF(ERR_FILE_IO, "InitGeomParams(): shape %d has no name and type line", index + 1);
  }
  char name[TEXT_SIZE];
  char word[TEXT_SIZE];
  int j = ExtractString(line, name);
  j = ValidateExtraction(j, 0, 2, GEOM_READER);
  ExtractString(line + j, word);

  std::unique_ptr<GeomParamABC> shape;
  bool circle = false;
  if (std::strcmp(word, "poly2") == 0) {
    shape = std::make_unique<GeomParamPoly2>(name);
  } else if (std::strcmp(word, "poly3") == 0) {
    shape = std::make_unique<GeomParamPoly3>(name);
  } else if (std::strcmp(word, "line2") == 0) {
    FatalAllF(ERR_FILE_IO, "line2 geometry type not supported");
  } else if (std::strcmp(word, "line3") == 0) {
    shape = std::make_unique<GeomParamLine3>(name);
  } else if (std::strcmp(word, "circ4") == 0) {
    // The circle is built at its vertex line, which supplies all four words; until then shape is
    // null, and the count of vertex lines below keeps that null from being returned.
    circle = true;
  } else {
    FatalAllF(ERR_FILE_IO, "unknown geomtry type |%s|", word);
  }

  int numVertexLines = 0;
  for (;;) {
    line = GetNxtDataLine(file, fileName);
    if (BeginsWith(line, "EndShape")) break;
    // Without this check the lines of a following shape would be read as vertices of this one.
    if (BeginsWith(line, kEndGeomParams) || BeginsWith(line, "BeginShape")) {
      FatalAllF(ERR_FILE_IO, "InitGeomParams(): shape |%s| has no EndShape line", name);
    }
    numVertexLines++;
    if (circle) {
      const std::vector<std::string> w = VertexWords(line, 4);
      const char* what[] = {"x", "y", "z", "radius"};
      for (size_t k = 0; k < w.size(); k++) CheckCoordinate(group, w[k], name, what[k]);
      // With several lines the last one counts.
      shape = std::make_unique<GeomParamCirc4>(
          name, InitAugCircle(group, w[0].c_str(), w[1].c_str(), w[2].c_str(), w[3].c_str()));
    } else {
      const std::vector<std::string> w = VertexWords(line, 3);
      const char* what[] = {"x", "y", "z"};
      for (size_t k = 0; k < w.size(); k++) CheckCoordinate(group, w[k], name, what[k]);
      shape->InsertVertex(InitAugVertex(group, w[0].c_str(), w[1].c_str(), w[2].c_str()));
    }
  }
  if (numVertexLines == 0) {
    FatalAllF(ERR_FILE_IO, "InitGeomParams(): shape |%s| has no vertices", name);
  }
  return shape;
}

}  // namespace

AUG_VERT_LIST_STRUCT* InitAugVertex(const ParameterGroup* group, const char* x, const char* y,
                                    const char* z) {
  AUG_VERT_LIST_STRUCT* v = new AUG_VERT_LIST_STRUCT{};
  ResolveWord(group, x, &v->px, &v->tx, &v->x);
  ResolveWord(group, y, &v->py, &v->ty, &v->y);
  ResolveWord(group, z, &v->pz, &v->tz, &v->z);
  v->pNxt = nullptr;
  return v;
}

AUG_CIRCLE_STRUCT* InitAugCircle(const ParameterGroup* group, const char* x, const char* y,
                                 const char* z, const char* r) {
  AUG_CIRCLE_STRUCT* c = new AUG_CIRCLE_STRUCT{};
  ResolveWord(group, x, &c->px, &c->tx, &c->x);
  ResolveWord(group, y, &c->py, &c->ty, &c->y);
  ResolveWord(group, z, &c->pz, &c->tz, &c->z);
  ResolveWord(group, r, &c->pr, &c->tr, &c->r);
  return c;
}

void ReadGeomParams(const char* fileName, const ParameterGroup* group,
                    std::vector<std::unique_ptr<GeomParamABC>>& shapes) {
  FILE* file = fopen(fileName, "r");
  if (file == nullptr) FileOpenFailure(GEOM_READER, fileName);
  if (!CheckToken(file, kBeginGeomParams)) {
    fclose(file);
    return;
  }
  FindToken(file, kEndGeomParams, fileName);
  rewind(file);
  FindToken(file, kBeginGeomParams, fileName);
  // The section is read twice. This pass only counts tags, so that unbalanced ones are reported
  // before a shape is built.
  int numBegin = 0;
  int numEnd = 0;
  for (;;) {
    const char* line = GetNxtDataLine(file, fileName);
    if (BeginsWith(line, kEndGeomParams)) break;
    if (BeginsWith(line, "BeginShape")) numBegin++;
    if (BeginsWith(line, "EndShape")) numEnd++;
  }
  if (numBegin != numEnd) {
    fclose(file);
    FatalAllF(ERR_FILE_IO, "Mismatch between number of BeginShape and EndShape tags");
  }

  rewind(file);
  FindToken(file, kBeginGeomParams, fileName);
  shapes.reserve(shapes.size() + static_cast<size_t>(numBegin));
  for (;;) {
    const char* line = GetNxtDataLine(file, fileName);
    if (BeginsWith(line, kEndGeomParams)) break;
    // ReadShape consumes the lines up to and including EndShape, so this loop sees only what lies
    // between shapes and skips other lines there.
    if (std::strcmp(line, "BeginShape") == 0) {
      shapes.push_back(ReadShape(file, fileName, group, static_cast<int>(shapes.size())));
    } else if (BeginsWith(line, "BeginShape")) {
      // It would count as a shape without opening one.
      FatalAllF(ERR_FILE_IO, "InitGeomParams(): BeginShape must stand alone on its line |%s|",
                line);
    }
  }
  fclose(file);
}

bool FixGeometry(const std::vector<std::unique_ptr<GeomParamABC>>& shapes) {
  if (shapes.empty()) return true;
  // The shapes are evaluated before the first repair, because joining reads the evaluated state of
  // both partners.
  for (const auto& shape : shapes) shape->Convert();

  bool ok = true;
  // Reordering must come before joining, as it matches evaluated nodes to input vertices by
  // position. A failure is logged and the loop goes on, so each failing shape is named.
  for (const auto& shape : shapes) {
    if (!shape->Reorder()) {
      LogErrorF(ERR_PRM_MISMATCH, "geometry reorder failed |%s|", shape->GetName());
      ok = false;
    }
  }
  for (size_t i = 0; i < shapes.size(); i++) {
    // Each pair is handled once, for 3 shapes 0-1, 0-2 and 1-2; a single call is enough because a
    // join can change both partners.
    for (size_t j = i + 1; j < shapes.size(); j++) {
      if (!shapes[i]->FixVertices(shapes[j].get())) {
        LogErrorF(ERR_PRM_MISMATCH, "fix-vertex geometry failed |%s| and |%s|",
                  shapes[i]->GetName(), shapes[j]->GetName());
        ok = false;
      }
    }
  }
  return ok;
}
