// The CNN that dlib's mmod_human_face_detector.dat was trained as, shared by the face finder and
// the test of dlib as linked. The layer types must match the file exactly for it to load: three
// strided 5 × 5 convolutions that shrink the picture eightfold, three plain ones, and a 9 × 9
// detection layer over an image pyramid.
#pragma once

#include <dlib/dnn.h>

namespace quendrel::face_net {

template <long filters, typename Below>
using StridedConv5 = dlib::con<filters, 5, 5, 2, 2, Below>;
template <long filters, typename Below>
using Conv5 = dlib::con<filters, 5, 5, 1, 1, Below>;
template <typename Below>
using Shrink8 = dlib::relu<
    dlib::affine<StridedConv5<32, dlib::relu<dlib::affine<StridedConv5<
                                      32, dlib::relu<dlib::affine<StridedConv5<16, Below>>>>>>>>>;
template <typename Below>
using Features = dlib::relu<dlib::affine<Conv5<45, Below>>>;

}  // namespace quendrel::face_net

namespace quendrel {

using FaceNet = dlib::loss_mmod<
    dlib::con<1, 9, 9, 1, 1,
              face_net::Features<face_net::Features<face_net::Features<
                  face_net::Shrink8<dlib::input_rgb_image_pyramid<dlib::pyramid_down<6>>>>>>>>;

}  // namespace quendrel
