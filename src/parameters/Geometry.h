// Plane geometry on doubles for the shape parameters and the plume polygons:
// segment crossings, distances to segments and polygons, point-in-polygon,
// circle shrinking, and the vertex records of the shapes.
#ifndef VORLANE_PARAMETERS_GEOMETRY_H
#define VORLANE_PARAMETERS_GEOMETRY_H

class ParameterABC;
class TiedParamABC;

// Every comparison of coordinates uses this absolute tolerance.
constexpr double GEOM_TOLERANCE = 1e-6;

struct POINT_2D_STRUCT {
  double x;
  double y;
};

struct SEGMENT_2D_STRUCT {
  double x1;
  double y1;
  double x2;
  double y2;
};

struct CIRCLE_2D_STRUCT {
  double x;
  double y;
  double r;
};

// One evaluated vertex of a shape; z is carried along.
struct VertexList {
  double x;
  double y;
  double z;
  VertexList* pNxt;
};

// One vertex as the input gives it: each coordinate comes from its parameter
// when set, else from its tied parameter when set, else from its constant.
// The record does not own the parameters it points to.
struct AUG_VERT_LIST_STRUCT {
  ParameterABC* px;
  ParameterABC* py;
  ParameterABC* pz;
  TiedParamABC* tx;
  TiedParamABC* ty;
  TiedParamABC* tz;
  double x;
  double y;
  double z;
  AUG_VERT_LIST_STRUCT* pNxt;
};

// A circle as the input gives it (centre, value z and radius), resolved like
// the vertex above.
struct AUG_CIRCLE_STRUCT {
  ParameterABC* px;
  ParameterABC* py;
  ParameterABC* pz;
  ParameterABC* pr;
  TiedParamABC* tx;
  TiedParamABC* ty;
  TiedParamABC* tz;
  TiedParamABC* tr;
  double x;
  double y;
  double z;
  double r;
};

// Complex number used by the distance functions; counted like every class.
class cmp {
 public:
  cmp();
  cmp(double re, double im);
  cmp(const cmp& other);
  cmp& operator=(const cmp& other);
  ~cmp();

  double Real() const { return m_Re; }
  double Imag() const { return m_Im; }
  double Mod() const;

  cmp operator+(const cmp& other) const;
  cmp operator-(const cmp& other) const;
  cmp operator*(double factor) const;
  cmp operator/(const cmp& other) const;

 private:
  double m_Re;
  double m_Im;
};

// Crossing of two segments; point receives the crossing (or the shared end).
//   3  proper crossing inside both segments
//   1  crossing at an end of s2, inside s1
//   2  crossing at an end of s1, inside s2
//  -1  shared end point (point = that end of s1)
//   0  none (degenerate, parallel, or the crossing lies outside)
// Collinear segments log "Parallel geometries with identical intercepts".
int SegIntersect(const SEGMENT_2D_STRUCT* s1, const SEGMENT_2D_STRUCT* s2, POINT_2D_STRUCT* point);

bool PointInPoly(const POINT_2D_STRUCT* poly, int n, double x, double y);
// Distance from P to the segment A-B (not the infinite line).
double DistToLine(double px, double py, double x1, double y1, double x2, double y2);
double DistToSegment(POINT_2D_STRUCT p, const SEGMENT_2D_STRUCT* s);
// Least distance to the edges of the closed polygon; n >= 2.
double DistToPoly(const POINT_2D_STRUCT* poly, int n, double x, double y);
// Whether the circle must shrink to stay clear of the segment; radius receives
// the radius to use.
bool CircSegIntersect(const CIRCLE_2D_STRUCT* c, const SEGMENT_2D_STRUCT* s, double* radius);

void ConvertAugVertex(const AUG_VERT_LIST_STRUCT* a, VertexList* v);
void ConvertAugCircle(const AUG_CIRCLE_STRUCT* a, CIRCLE_2D_STRUCT* c, double* z);

void DestroyVertexList(VertexList* list);
void DestroyAugVertexList(AUG_VERT_LIST_STRUCT* list);

#endif  // VORLANE_PARAMETERS_GEOMETRY_H
