--------------------------------------------------------------------------------
-- <EntityName>: the debug IP <InstanceName> as the user's design sees it:
-- the core top level (zri_top) with the user's ports, the I2C pins of the
-- downstream link when the capture unit is connected through HDMI, and the
-- transceiver pins. Generated from 7serie/zri_wrapper_x.vhd.
--------------------------------------------------------------------------------
library ieee;
use ieee.std_logic_1164.all;

library work;
use work.zri_pkg.all;
use work.zri_cfg_math_pkg.all;

entity <EntityName> is
   port (
<TriggerAndDataEntity>
<CrossTriggerEntity>
<I2cEntity>
      gt_RefClk_p          : in    std_logic;
      gt_RefClk_n          : in    std_logic;
      gt_TX_p              : out   std_logic_vector(<NrLinks> - 1 downto 0);
      gt_TX_n              : out   std_logic_vector(<NrLinks> - 1 downto 0);
      gt_RX_p              : in    std_logic_vector(<NrLinks> - 1 downto 0);
      gt_RX_n              : in    std_logic_vector(<NrLinks> - 1 downto 0);
      gt_RefClk_buf_o      : out   std_logic;
      gt_RefClk_buf_odiv2  : out   std_logic;
      gt_RefClkBufOut      : out   std_logic;
      gt_RefClkODiv2Out    : out   std_logic;
      gt_RefClkCESyncOut   : out   std_logic;
      gt_RefClkClrSyncOut  : out   std_logic;
      gt_txdiffctrl_in     : in    std_logic_vector(<NrLinks> * c_TXDIFFCTRL_BITS - 1 downto 0);
      gt_txdiffctrl_ovrd   : in    std_logic
   );
<BufferAttributes>
end entity <EntityName>;

architecture rtl of <EntityName> is
   -- 1: the capture unit's connector carries the receive lanes (SFP);
   -- 0: it does not (HDMI), and the receive pins are not used.
   constant c_FULL_DUPLEX_CONNECTOR : natural := <FullDuplex>;
   constant c_NR_LINKS              : natural := <NrLinks>;

   component zri_top
      port (
<TriggerAndDataComponent>
<CrossTriggerComponent>
<I2cComponent>
         gt_RefClk_p          : in    std_logic;
         gt_RefClk_n          : in    std_logic;
         gt_TX_p              : out   std_logic_vector(c_NR_LINKS - 1 downto 0);
         gt_TX_n              : out   std_logic_vector(c_NR_LINKS - 1 downto 0);
         gt_RX_p              : in    std_logic_vector(c_NR_LINKS - 1 downto 0);
         gt_RX_n              : in    std_logic_vector(c_NR_LINKS - 1 downto 0);
         gt_RefClk_buf_o      : out   std_logic;
         gt_RefClk_buf_odiv2  : out   std_logic;
         gt_RefClkBufOut      : out   std_logic;
         gt_RefClkODiv2Out    : out   std_logic;
         gt_RefClkCESyncOut   : out   std_logic;
         gt_RefClkClrSyncOut  : out   std_logic;
         gt_txdiffctrl_in     : in    std_logic_vector(c_NR_LINKS * c_TXDIFFCTRL_BITS - 1 downto 0);
         gt_txdiffctrl_ovrd   : in    std_logic
      );
   end component;

   signal rx_p, rx_n : std_logic_vector(c_NR_LINKS - 1 downto 0);
begin

   rx_p <= gt_RX_p when c_FULL_DUPLEX_CONNECTOR = 1 else (others => '0');
   rx_n <= gt_RX_n when c_FULL_DUPLEX_CONNECTOR = 1 else (others => '1');

   u_top : zri_top
      port map (
<TriggerAndDataInstance>
<CrossTriggerInstance>
<I2cInstance>
         gt_RefClk_p          => gt_RefClk_p,
         gt_RefClk_n          => gt_RefClk_n,
         gt_TX_p              => gt_TX_p,
         gt_TX_n              => gt_TX_n,
         gt_RX_p              => rx_p,
         gt_RX_n              => rx_n,
         gt_RefClk_buf_o      => gt_RefClk_buf_o,
         gt_RefClk_buf_odiv2  => gt_RefClk_buf_odiv2,
         gt_RefClkBufOut      => gt_RefClkBufOut,
         gt_RefClkODiv2Out    => gt_RefClkODiv2Out,
         gt_RefClkCESyncOut   => gt_RefClkCESyncOut,
         gt_RefClkClrSyncOut  => gt_RefClkClrSyncOut,
         gt_txdiffctrl_in     => gt_txdiffctrl_in,
         gt_txdiffctrl_ovrd   => gt_txdiffctrl_ovrd
      );

end architecture rtl;
