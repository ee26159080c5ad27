/*
 * Holds the column layout of the game's data tables as constant arrays and finds the right one by
 * component name, by file path or by the kind of a map object. Each lookup ends in a scan of
 * kPresets, which ties a component to its default file, a column of its own and its column array.
 * A caller passes the preset it found to AddPresetFields, which creates the columns in a dataset.
 * Nothing is changed at run time, so returned pointers and spans stay valid for the whole program,
 * and a null pointer means that no preset fits.
 */
#include "game/table_presets.h"

#include "game/game_classes.h"


#include "platform/text_utils.h"

namespace kv {

namespace {
using enum TFieldType;

// In these arrays the ftString entries carry a length and the other types leave it at the default.
// Keys and the font colour are text here, to be converted on reading, as CellInteger and CellColor
// do for text cells. ActorFormat has room for three characters, just enough for the "MD3" that
// RequiredGameTables compares with.
constexpr TColumnPreset kProjeto[] = {
    {"Nome", ftString, 30}, {"Versao", ftFloat}, {"Autor", ftString, 30}, {"Data", ftDateTime},
    {"Senha", ftString, 20}, {"SenhaEnable", ftBoolean}, {"MapaInicial", ftString, 50},
    {"InitPlayerPosX", ftFloat}, {"InitPlayerPosY", ftFloat}, {"InitPlayerPosZ", ftFloat},
    {"FullScreen", ftBoolean}, {"ProjectType", ftString, 20}, {"KeyUp", ftString, 20},
    {"KeyDown", ftString, 20}, {"KeyLeft", ftString, 20}, {"KeyRight", ftString, 20},
    {"KeyJump", ftString, 20}, {"KeyAction", ftString, 20}, {"FontName", ftString, 40},
    {"FontSize", ftInteger}, {"FontColor", ftString, 20}, {"FontBold", ftBoolean},
    {"FontItalic", ftBoolean}, {"FontUnderline", ftBoolean}, {"MouseVisible", ftBoolean},
    {"MouseLock", ftBoolean}, {"MouseSpeed", ftInteger}, {"ActorFormat", ftString, 3},
    {"EnableClipping", ftBoolean}, {"ClippingDistance", ftInteger}, {"Resolucao", ftString, 20},
    {"Debug", ftBoolean}};

// One layout serves both CDSMapa and CDSMapaTemp, since FindTablePreset maps the second name to
// the first. A column added here therefore appears in both. The lists and scripts are ftMemo and
// so have no length given, unlike the ftString columns.
constexpr TColumnPreset kMapa[] = {
    {"Cod", ftInteger}, {"Nome", ftString, 50}, {"Tipo", ftString, 30}, {"CodObjeto", ftInteger},
    {"CodMaterial", ftInteger}, {"PositionX", ftFloat}, {"PositionY", ftFloat},
    {"PositionZ", ftFloat}, {"ScaleX", ftFloat}, {"ScaleY", ftFloat}, {"ScaleZ", ftFloat},
    {"PitchAngle", ftFloat}, {"RollAngle", ftFloat}, {"TurnAngle", ftFloat}, {"Visible", ftBoolean},
    {"Reference", ftString, 50}, {"ChildList", ftMemo}, {"EfectList", ftMemo},
    {"ScriptOnInteract", ftMemo}, {"ScriptOnCoillision", ftMemo}, {"ScriptOnLoop", ftMemo},
    {"ScriptOnClick", ftMemo}, {"Caption", ftString, 60}, {"Solid", ftBoolean},
    {"CollisionType", ftString, 20}, {"BounceFactor", ftFloat}, {"Friction", ftFloat},
    {"SlideOrBounce", ftString, 20}, {"CollisionScaleX", ftFloat}, {"CollisionScaleY", ftFloat},
    {"CollisionScaleZ", ftFloat}, {"RotationOrderRoll", ftInteger},
    {"RotationOrderTurn", ftInteger}, {"RotationOrderPitch", ftInteger},
    {"CollisionShape", ftString, 20}, {"EnableClipping", ftBoolean}};

// Colours come in two forms here: BackgroundColor is one text cell, while the ambient colour is
// split into four float columns. FogDistance is text although FogStart and FogEnd are integers, so
// it cannot be read the same way as its neighbours.
constexpr TColumnPreset kMapList[] = {
    {"Codigo", ftInteger}, {"Nome", ftString, 50}, {"ScriptOnCreate", ftMemo},
    {"ScriptMainLoop", ftMemo}, {"ScriptOnDestroy", ftMemo}, {"FogDistance", ftString, 20},
    {"FogEnd", ftInteger}, {"FogStart", ftInteger}, {"FogMode", ftString, 20},
    {"ColorAlpha", ftFloat}, {"ColorRed", ftFloat}, {"ColorGreen", ftFloat}, {"ColorBlue", ftFloat},
    {"FogEnabled", ftBoolean}, {"Lighting", ftBoolean}, {"BackgroundColor", ftString, 20},
    {"AmbientColorAlpha", ftFloat}, {"AmbientColorRed", ftFloat}, {"AmbientColorGreen", ftFloat},
    {"AmbientColorBlue", ftFloat}, {"ShadowEnabled", ftBoolean}, {"AutoLoadMainActor", ftBoolean},
    {"Gravidade", ftFloat}, {"ScriptOnClick", ftMemo}, {"ScriptOnCollision", ftMemo}};

// Modelo is a blob next to a FileName text column, so a row has room for the model's data as well
// as a name for it.
constexpr TColumnPreset kObjeto[] = {
    {"Cod", ftInteger}, {"Nome", ftString, 50}, {"Material", ftString, 50}, {"ScaleX", ftFloat},
    {"ScaleY", ftFloat}, {"ScaleZ", ftFloat}, {"PitchAngle", ftFloat}, {"RollAngle", ftFloat},
    {"TurnAngle", ftFloat}, {"Modelo", ftBlob}, {"FileName", ftString, 50}};

// Repeats the eleven columns of kObjeto in the same order and adds Animation and AnimationMode.
// The arrays are separate, so a change to the shared columns has to be made in both.
constexpr TColumnPreset kAnimObject[] = {
    {"Cod", ftInteger}, {"Nome", ftString, 50}, {"Material", ftString, 50}, {"ScaleX", ftFloat},
    {"ScaleY", ftFloat}, {"ScaleZ", ftFloat}, {"PitchAngle", ftFloat}, {"RollAngle", ftFloat},
    {"TurnAngle", ftFloat}, {"Modelo", ftBlob}, {"FileName", ftString, 50},
    {"Animation", ftString, 40}, {"AnimationMode", ftString, 30}};

// Has no Material, Modelo or FileName column, unlike kObjeto and kAnimObject, so code shared
// between the three cannot count on those. Two animation names share one mode and one speed.
constexpr TColumnPreset kMD3Objects[] = {
    {"Codigo", ftInteger}, {"Nome", ftString, 40}, {"ScaleX", ftFloat}, {"ScaleY", ftFloat},
    {"ScaleZ", ftFloat}, {"PitchAngle", ftFloat}, {"RollAngle", ftFloat}, {"TurnAngle", ftFloat},
    {"Animation1", ftString, 40}, {"Animation2", ftString, 40}, {"AnimationMode", ftString, 20},
    {"AnimationSpeed", ftInteger}, {"TorsoDirectionX", ftInteger}, {"TorsoDirectionY", ftInteger},
    {"HeadDirectionX", ftInteger}, {"HeadDirectionY", ftInteger}};

// Each of the three colours takes four float columns, alpha first. Names such as
// QudraticAttenuation and SpotExpoent reach AddField exactly as spelled, so respelling one here
// would break lookups that use the present name.
constexpr TColumnPreset kLight[] = {
    {"Cod", ftInteger}, {"Nome", ftString, 50}, {"ConstAttenuation", ftFloat},
    {"LinearAttenuation", ftFloat}, {"QudraticAttenuation", ftFloat}, {"LightStyle", ftString, 30},
    {"Shining", ftString, 20}, {"SpotCutOff", ftFloat}, {"SpotExpoent", ftFloat},
    {"AmbientAlpha", ftFloat}, {"AmbientRed", ftFloat}, {"AmbientGreen", ftFloat},
    {"AmbientBlue", ftFloat}, {"SpecularAlpha", ftFloat}, {"SpecularRed", ftFloat},
    {"SpecularGreen", ftFloat}, {"SpecularBlue", ftFloat}, {"DiffuseAlpha", ftFloat},
    {"DiffuseRed", ftFloat}, {"DiffuseGreen", ftFloat}, {"DiffuseBlue", ftFloat},
    {"SpotDirectionX", ftFloat}, {"SpotDirectionY", ftFloat}, {"SpotDirectionZ", ftFloat}};

// These seven columns also open kMainCamera, so keep the two in step. FocalLenght is spelled the
// same way in both.
constexpr TColumnPreset kCamera[] = {
    {"Cod", ftInteger}, {"Nome", ftString, 50}, {"CameraStyle", ftString, 30},
    {"DepthOfView", ftFloat}, {"FocalLenght", ftFloat}, {"NearPlane", ftFloat},
    {"SceneScale", ftFloat}};

// The three angles are integers here, where the other tables with these columns use floats, so a
// fractional angle has no place in this layout. TilesPerTexture and QualityDistance are integers
// too, although TStandInTerrainRenderer keeps both as floats.
constexpr TColumnPreset kHeightMaps[] = {
    {"Cod", ftInteger}, {"Nome", ftString, 50}, {"Material", ftString, 50}, {"ScaleX", ftFloat},
    {"ScaleY", ftFloat}, {"ScaleZ", ftFloat}, {"PitchAngle", ftInteger}, {"RollAngle", ftInteger},
    {"TurnAngle", ftInteger}, {"Imagem", ftBlob}, {"CLODPrecision", ftInteger},
    {"OcclusionFrameSkip", ftInteger}, {"OcclusionTesselate", ftString, 30},
    {"QualityDistance", ftInteger}, {"QualityStyle", ftString, 30}, {"TileSize", ftInteger},
    {"TilesPerTexture", ftInteger}, {"MaxCLODTriangles", ftInteger}, {"InfiniteWarp", ftBoolean}};

// Mask is a blob held in the row itself, with no file name column beside it. Unlike kHeightMaps,
// the angles are floats, and the number column is called Codigo, not Cod.
constexpr TColumnPreset kWaterPlane[] = {
    {"Codigo", ftInteger}, {"Nome", ftString, 40}, {"Material", ftString, 40},
    {"Elastic", ftFloat}, {"Mask", ftBlob}, {"MaximumCatchupIterations", ftInteger},
    {"RainForce", ftFloat}, {"RainTimeInterval", ftInteger}, {"Resolution", ftInteger},
    {"SimulationFrequency", ftFloat}, {"Viscosity", ftFloat}, {"ScaleX", ftFloat},
    {"ScaleY", ftFloat}, {"ScaleZ", ftFloat}, {"PitchAngle", ftFloat}, {"RollAngle", ftFloat},
    {"TurnAngle", ftFloat}};

// The BP and FP groups mirror each other: a polygon mode, a shininess and four colours each. A
// colour is one text cell, and its alpha is a separate float column near the end of the list, so a
// complete colour needs both, for example FPDifuseColor with FPDifuseAlpha. RequiredGameTables
// lists this table whatever the actor format.
constexpr TColumnPreset kMaterial[] = {
    {"Cod", ftInteger}, {"Nome", ftString, 50}, {"BPPolygonMode", ftString, 20},
    {"BPShininess", ftFloat}, {"BPAmbienteColor", ftString, 20}, {"BPDifuseColor", ftString, 20},
    {"BPEmissionColor", ftString, 20}, {"BPSpecularColor", ftString, 20},
    {"FPPolygonMode", ftString, 20}, {"FPShininess", ftFloat}, {"FPAmbienteColor", ftString, 20},
    {"FPDifuseColor", ftString, 20}, {"FPEmissionColor", ftString, 20},
    {"FPSpecularColor", ftString, 20}, {"MSCW", ftFloat}, {"MSCX", ftFloat}, {"MSCY", ftFloat},
    {"MSCZ", ftFloat}, {"MTCW", ftFloat}, {"MTCX", ftFloat}, {"MTCY", ftFloat}, {"MTCZ", ftFloat},
    {"TexImagem", ftBlob}, {"TexDisabled", ftBoolean}, {"TexCompression", ftString, 40},
    {"TexFilteringQuality", ftString, 40}, {"TexImageAlpha", ftString, 40},
    {"TexImageBrigtness", ftFloat}, {"TexImageGamma", ftFloat}, {"TexMagFilter", ftString, 40},
    {"TexMappingMode", ftString, 40}, {"TexMinFilter", ftString, 40},
    {"TexNormalMapScale", ftFloat}, {"TexTextureFormat", ftString, 40},
    {"TexTextureMode", ftString, 40}, {"TexTextureWrap", ftString, 40},
    {"BlendingMode", ftString, 40}, {"FaceCulling", ftString, 40}, {"IgnoreFog", ftBoolean},
    {"NoLignhting", ftBoolean}, {"TexType", ftString, 40}, {"TexScaleX", ftFloat},
    {"TexScaleY", ftFloat}, {"TexScaleZ", ftFloat}, {"FPAmbienteAlpha", ftFloat},
    {"FPDifuseAlpha", ftFloat}, {"FPEmissionAlpha", ftFloat}, {"FPSpecularAlpha", ftFloat},
    {"BPAmbienteAlpha", ftFloat}, {"BPDifuseAlpha", ftFloat}, {"BPEmissionAlpha", ftFloat},
    {"BPSpecularAlpha", ftFloat}, {"Shader", ftString, 40}, {"ShaderType", ftString, 40}};

// SpecularPower and LightPower have fields of the same name in
// TStandInGLSLMLDiffuseSpecularShader. Its LightCount and LightCompensation have no column here,
// so this table cannot supply them.
constexpr TColumnPreset kDiffuseSpecularShader[] = {
    {"Codigo", ftInteger}, {"Nome", ftString, 40}, {"Enabled", ftBoolean},
    {"RealisticSpecular", ftBoolean}, {"SpecularPower", ftFloat}, {"LightPower", ftFloat}};

// The three switches are separate booleans, while TStandInCelShader takes one set of bits.
// BuildShaderTexture is worded positively and csoNoBuildShadeTexture negatively, so a mapping
// between them has to invert the value.
constexpr TColumnPreset kCelShader[] = {
    {"Codigo", ftInteger}, {"Nome", ftString, 40}, {"Enabled", ftBoolean}, {"OutLines", ftBoolean},
    {"Textured", ftBoolean}, {"BuildShaderTexture", ftBoolean}, {"OutLineWidth", ftFloat},
    {"OutLineColorRed", ftFloat}, {"OutLineColorGreen", ftFloat}, {"OutLineColorBlue", ftFloat},
    {"OutLineColorAlpha", ftFloat}};

// Both programs are ftMemo, so the row holds their text without a length set here; the normal map
// is only a name of up to 40 characters.
constexpr TColumnPreset kBumpMappingShader[] = {
    {"Codigo", ftInteger}, {"Nome", ftString, 40}, {"Enabled", ftBoolean},
    {"NormalMapTexture", ftString, 40}, {"FragmentProgram", ftMemo}, {"VertexProgram", ftMemo}};

// RequiredGameTables asks for this table unless the format is "MD3", and marks it as needing a
// row. The collision columns are spelled ColisionScale with one l, unlike CollisionScale in kMapa,
// so the two names are not interchangeable.
constexpr TColumnPreset kMainChar[] = {
    {"Nome", ftString, 30}, {"Modelo", ftBlob}, {"Material", ftString, 40},
    {"AniWalk", ftString, 40}, {"AniRun", ftString, 40}, {"AniJump", ftString, 40},
    {"AniStand", ftString, 40}, {"ScaleX", ftFloat}, {"ScaleY", ftFloat}, {"ScaleZ", ftFloat},
    {"PitchAngle", ftFloat}, {"RollAngle", ftFloat}, {"TurnAngle", ftFloat},
    {"FileName", ftString, 80}, {"ColisionScaleX", ftFloat}, {"ColisionScaleY", ftFloat},
    {"ColisionScaleZ", ftFloat}, {"AniWalkSpeed", ftFloat}, {"AniStandSpeed", ftFloat},
    {"AniJumpSpeed", ftFloat}, {"AniRunSpeed", ftFloat}, {"MoveForce", ftFloat},
    {"JumpForce", ftFloat}, {"PositionX", ftFloat}, {"PositionY", ftFloat}, {"PositionZ", ftFloat},
    {"JumpHeight", ftFloat}, {"JumpSpeed", ftFloat}, {"TurnForce", ftFloat}, {"RunForce", ftFloat},
    {"Weapon", ftString, 40}};

// Compared with kMainChar this drops Modelo, Material and Weapon and adds a second set of
// animations and the turn animations, each with its own speed. The number goes before the word
// Speed: AniWalk2 pairs with AniWalk2Speed.
constexpr TColumnPreset kMainCharMD3[] = {
    {"Nome", ftString, 30}, {"AniWalk", ftString, 40}, {"AniRun", ftString, 40},
    {"AniJump", ftString, 40}, {"AniStand", ftString, 40}, {"ScaleX", ftFloat}, {"ScaleY", ftFloat},
    {"ScaleZ", ftFloat}, {"PitchAngle", ftFloat}, {"RollAngle", ftFloat}, {"TurnAngle", ftFloat},
    {"FileName", ftString, 80}, {"ColisionScaleX", ftFloat}, {"ColisionScaleY", ftFloat},
    {"ColisionScaleZ", ftFloat}, {"AniWalkSpeed", ftFloat}, {"AniStandSpeed", ftFloat},
    {"AniJumpSpeed", ftFloat}, {"AniRunSpeed", ftFloat}, {"MoveForce", ftFloat},
    {"JumpForce", ftFloat}, {"PositionX", ftFloat}, {"PositionY", ftFloat}, {"PositionZ", ftFloat},
    {"JumpHeight", ftFloat}, {"JumpSpeed", ftFloat}, {"TurnForce", ftFloat},
    {"AniWalk2", ftString, 40}, {"AniRun2", ftString, 40}, {"AniJump2", ftString, 40},
    {"AniStand2", ftString, 40}, {"AniWalk2Speed", ftFloat}, {"AniStand2Speed", ftFloat},
    {"AniJump2Speed", ftFloat}, {"AniRun2Speed", ftFloat}, {"AniTurn", ftString, 40},
    {"AniTurn2", ftString, 40}, {"AniTurnSpeed", ftFloat}, {"AniTurn2Speed", ftFloat},
    {"RunForce", ftFloat}};

// AniAtaqueSpeed is an integer, though the character tables keep their animation speeds as floats.
// TiroInteval is the name as AddField gets it, so readers have to use that spelling.
constexpr TColumnPreset kMainCharWeapons[] = {
    {"Codigo", ftInteger}, {"Nome", ftString, 30}, {"Modelo", ftBlob}, {"FileName", ftString, 80},
    {"Material", ftString, 40}, {"ScaleX", ftFloat}, {"ScaleY", ftFloat}, {"ScaleZ", ftFloat},
    {"PitchAngle", ftFloat}, {"RollAngle", ftFloat}, {"TurnAngle", ftFloat},
    {"PositionX", ftFloat}, {"PositionY", ftFloat}, {"PositionZ", ftFloat},
    {"AniAtaque", ftString, 40}, {"AniAtaqueSpeed", ftInteger}, {"TiroForma", ftString, 20},
    {"TiroEffect", ftString, 40}, {"TiroObjeto", ftString, 40}, {"TiroHeight", ftFloat},
    {"TiroScaleX", ftFloat}, {"TiroScaleY", ftFloat}, {"TiroScaleZ", ftFloat},
    {"TiroInteval", ftFloat}, {"AniAtaqueKey", ftString, 20}, {"FireEnabled", ftBoolean},
    {"FireSpeed", ftFloat}, {"FireMaterial", ftString, 40}, {"TiroAutoDestroy", ftBoolean},
    {"TiroActivateDistance", ftFloat}, {"TiroInitialSpeed", ftFloat},
    {"TiroCollisionScaleX", ftFloat}, {"TiroCollisionScaleY", ftFloat},
    {"TiroCollisionScaleZ", ftFloat}};

// Starts with the seven columns of kCamera and adds eight for following the actor and for the
// starting position. Its kPresets row names no column in the third value, although Cod and Nome
// exist.
constexpr TColumnPreset kMainCamera[] = {
    {"Cod", ftInteger}, {"Nome", ftString, 50}, {"CameraStyle", ftString, 30},
    {"DepthOfView", ftFloat}, {"FocalLenght", ftFloat}, {"NearPlane", ftFloat},
    {"SceneScale", ftFloat}, {"DistanceToActor", ftFloat}, {"AdjustDistanceSpeed", ftFloat},
    {"Height", ftFloat}, {"AdjustHeightSpeed", ftFloat}, {"MouseMove", ftBoolean},
    {"IniPositionX", ftFloat}, {"IniPositionY", ftFloat}, {"IniPositionZ", ftFloat}};

// The green columns end in Gree, without the last n, so a name built by adding "Green" to
// "InitialColor" would not match. Alpha comes last in each colour here.
constexpr TColumnPreset kFireEfect[] = {
    {"Codigo", ftInteger}, {"Nome", ftString, 40}, {"Disabled", ftBoolean}, {"FireBurst", ftFloat},
    {"FireCrown", ftFloat}, {"FireDensity", ftFloat}, {"FireDirX", ftFloat}, {"FireDirY", ftFloat},
    {"FireDirZ", ftFloat}, {"FireEvaporation", ftFloat}, {"FireRadius", ftFloat},
    {"InitialDirX", ftFloat}, {"InitialDirY", ftFloat}, {"InitialDirZ", ftFloat},
    {"InitialColorRed", ftFloat}, {"InitialColorGree", ftFloat}, {"InitialColorBlue", ftFloat},
    {"InitialColorAlpha", ftFloat}, {"MaxParticles", ftInteger}, {"OuterColorRed", ftFloat},
    {"OuterColorGree", ftFloat}, {"OuterColorBlue", ftFloat}, {"OuterColorAlpha", ftFloat},
    {"ParticleInterval", ftFloat}, {"ParticleLife", ftFloat}, {"ParticleSize", ftFloat},
    {"ObjReference", ftString, 40}};

// Alpha comes first in each colour, the reverse of kFireEfect, so code that serves both has to go
// by column name and not by position.
constexpr TColumnPreset kRayEfect[] = {
    {"Codigo", ftInteger}, {"Nome", ftString, 40}, {"Core", ftBoolean},
    {"CoreColorAlpha", ftFloat}, {"CoreColorRed", ftFloat}, {"CoreColorGreen", ftFloat},
    {"CoreColorBlue", ftFloat}, {"Disabled", ftBoolean}, {"Glow", ftBoolean},
    {"GlowSize", ftFloat}, {"InnerColorAlpha", ftFloat}, {"InnerColorRed", ftFloat},
    {"InnerColorGreen", ftFloat}, {"InnerColorBlue", ftFloat}, {"MaxPoints", ftInteger},
    {"OutenerColorAlpha", ftFloat}, {"OutenerColorRed", ftFloat}, {"OutenerColorGreen", ftFloat},
    {"OutenerColorBlue", ftFloat}, {"TargetPointX", ftFloat}, {"TargetPointY", ftFloat},
    {"TargetPointZ", ftFloat}, {"Vibrate", ftFloat}, {"Wildness", ftFloat}};

// NumLoops is an integer, while the volume and both distances are floats. The sound is given by
// FileName alone; there is no blob column for its data.
constexpr TColumnPreset kAudio[] = {
    {"Codigo", ftInteger}, {"Nome", ftString, 40}, {"FileName", ftString, 60},
    {"MaxDistance", ftFloat}, {"MinDistance", ftFloat}, {"NumLoops", ftInteger},
    {"OriginObjectName", ftString, 40}, {"Volume", ftFloat}};

// Six image blobs share the single FileType cell of five characters, so one row cannot give its
// images different types.
constexpr TColumnPreset kSkybox[] = {
    {"Cod", ftInteger}, {"Nome", ftString, 50}, {"ImageFront", ftBlob}, {"ImageBack", ftBlob},
    {"ImageDown", ftBlob}, {"ImageLeft", ftBlob}, {"ImageRight", ftBlob}, {"ImageUp", ftBlob},
    {"ScaleX", ftFloat}, {"ScaleY", ftFloat}, {"ScaleZ", ftFloat}, {"PitchAngle", ftFloat},
    {"RollAngle", ftFloat}, {"TurnAngle", ftFloat}, {"FileType", ftString, 5}};

// The types agree with TStandInTree: Depth, BranchFacets and Seed are integers, CentralLeader is a
// boolean and the other shape values are floats. The material names differ from the setters', as
// in MaterialBranch and SetBranchMaterialName, and there is no library column.
constexpr TColumnPreset kTrees[] = {
    {"Codigo", ftInteger}, {"Nome", ftString, 40}, {"MaterialBranch", ftString, 40},
    {"MaterialLeafBack", ftString, 40}, {"MaterialLeafFront", ftString, 40}, {"Depth", ftInteger},
    {"BranchTwist", ftFloat}, {"BranchAngle", ftFloat}, {"BranchAngleBias", ftFloat},
    {"BranchSize", ftFloat}, {"BranchRadius", ftFloat}, {"BranchNoise", ftFloat},
    {"LeafSize", ftFloat}, {"LeafThreshold", ftFloat}, {"BranchFacets", ftInteger},
    {"Seed", ftInteger}, {"CentralLeader", ftBoolean}, {"CentralLeaderBias", ftFloat}};

// Each row gives the component, its default file, one of the table's own columns or an empty text,
// and the column array. An empty file name marks a table without a fixed file; such a row can be
// found by component only. Component names and non-empty file names are unique, so the order does
// not affect a lookup, but callers of TablePresets see it.
constexpr TTablePreset kPresets[] = {
    {"CDSProjeto", "", "", kProjeto},
    {"CDSMapa", "", "Nome", kMapa},
    {"CDSMapList", "Data\\MapIndex.zri", "Nome", kMapList},
    {"CDSObjeto", "Data\\Objeto.zrd", "Cod", kObjeto},
    {"CDSAnimObject", "Data\\AnimObjects.zrd", "Cod", kAnimObject},
    {"CDSMD3Objects", "Data\\MD3Actors.zrd", "Codigo", kMD3Objects},
    {"CDSLight", "Data\\Light.zrd", "Cod", kLight},
    {"CDSCamera", "Data\\Camera.zrd", "Cod", kCamera},
    {"CDSHeightMaps", "Data\\HeightMap.zrd", "Cod", kHeightMaps},
    {"CDSWaterPlane", "Data\\WaterPlane.zrd", "Codigo", kWaterPlane},
    {"CDSMaterial", "Data\\Material.zrd", "Cod", kMaterial},
    {"CDSDiffuseSpecularShader", "Data\\DiffuseSpecularShaders.zrd", "Nome", kDiffuseSpecularShader},
    {"CDSCelShader", "Data\\CelShaders.zrd", "Nome", kCelShader},
    {"CDSBumpMappingShader", "Data\\BumpMappingShader.zrd", "Nome", kBumpMappingShader},
    {"CDSMainChar", "Data\\MainChar.zrd", "", kMainChar},
    {"CDSMainCharMD3", "Data\\MainCharMD3.zrd", "", kMainCharMD3},
    {"CDSMainCharWeapons", "", "Codigo", kMainCharWeapons},
    {"CDSMainCamera", "Data\\MainCamera.zrd", "", kMainCamera},
    {"CDSFireEfect", "Data\\FireEfects.zrd", "Nome", kFireEfect},
    {"CDSRayEfect", "Data\\RayEffects.zrd", "Nome", kRayEfect},
    {"CDSAudio", "Data\\Audio.zrd", "Nome", kAudio},
    {"CDSSkybox", "Data\\Skybox.zrd", "Cod", kSkybox},
    {"CDSTrees", "Data\\Tree.zrd", "Codigo", kTrees},
};

// Compares two relative paths without regard to case or separator.
bool SamePath(std::string_view a, std::string_view b) {
  // Folding case and separators replaces one character by one, so paths of different length can
  // never match. The check also keeps b[i] within range in the loop.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Both sides are folded to upper case and backslashes, so "data/light.ZRD" equals
    // "Data\\Light.zrd". Doubled separators and ".." are not resolved.
    char x = a[i] == '/' ? '\\' : UpCase(a[i]), y = b[i] == '/' ? '\\' : UpCase(b[i]);
    if (x != y) return false;
  }
  return true;
}
}  // namespace

// A view of the constant array, not a copy.
std::span<const TTablePreset> TablePresets() { return kPresets; }

const TTablePreset* FindTablePreset(std::string_view component) {
  // The temporary map table has no row of its own. The preset returned for it still says "CDSMapa"
  // in Component, so a caller that needs the name it asked for has to keep it.
  if (SameText(component, "CDSMapaTemp")) component = "CDSMapa";
  for (const TTablePreset& preset : kPresets)
    if (SameText(preset.Component, component)) return &preset;
  return nullptr;
}

const TTablePreset* FindTablePresetByFile(std::string_view relativePath) {
  // Strips all leading separators, so "\\Data/Light.zrd" becomes "Data/Light.zrd" and finds
  // CDSLight. A drive or game folder in front is not removed and makes the lookup fail.
  while (!relativePath.empty() && (relativePath[0] == '\\' || relativePath[0] == '/'))
    relativePath.remove_prefix(1);
  // Rows without a file name are skipped; otherwise an empty path, or one made only of separators,
  // would match CDSProjeto, the first row.
  for (const TTablePreset& preset : kPresets)
    if (*preset.FileName && SamePath(preset.FileName, relativePath)) return &preset;
  return nullptr;
}

const TTablePreset* DetailPresetOfKind(std::string_view tipo) {
  const TGameKindInfo* kind = GameKindOfTipo(tipo);
  // Null has three causes: an unknown kind, a kind without a detail table, or a detail table with
  // no row in kPresets. The kind is tested first because its DetailTable is read next.
  return kind && kind->DetailTable ? FindTablePreset(kind->DetailTable) : nullptr;
}

void AddPresetFields(TClientDataSet& dataSet, const TTablePreset& preset) {
  // Columns are added in array order, after whatever the dataset already holds: nothing is cleared
  // or checked for duplicates here, so call it once per dataset.
  for (const TColumnPreset& column : preset.Columns)
    dataSet.AddField(column.Name, column.Type, column.Size);
}

}  // namespace kv
