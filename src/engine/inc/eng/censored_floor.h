#pragma once
// raxoeng::CensoredFloor: a floor a profile left out below a threshold, as the points it kept
// show it: its mean and spread, the threshold it was cut at, and, where its spread changes along
// m/z, its mean and spread in pieces (each from its m/z up to the next's). All 0 where no such
// floor was read.

#include <vector>

namespace raxoeng {

struct CensoredFloor {
  double mean = 0.0;
  double spread = 0.0;
  double threshold = 0.0;
  struct Piece {
    double from;
    double mean;
    double spread;
  };
  std::vector<Piece> pieces;

  // The mean and spread at an m/z: of the piece that holds it, else of the whole spectrum.
  void at(double mz, double& atMean, double& atSpread) const
  {
    atMean = mean;
    atSpread = spread;
    for (const Piece& piece : pieces) {
      if (piece.from > mz) break;
      atMean = piece.mean;
      atSpread = piece.spread;
    }
  }
};

}  // namespace raxoeng
