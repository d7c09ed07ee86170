/*
 * Builds a scene's spatial tree over a fixed world box; the destructor stands here, where CSceDAQ
 * is complete.
 */
#include "IDrwScene.h"

#include "GeoAABox.h"
#include "SceDAQ.h"

CDrwPlainScene::CDrwPlainScene()
    : m_Tree(std::make_unique<CSceDAQ>(kLevels, CGeoAABox(-100.0f, -100.0f, -100.0f, 1124.0f, 60000.0f, 1124.0f))) {}

CDrwPlainScene::~CDrwPlainScene() = default;
