--------------------------------------------------------------------------------
-- <InstanceName>_gt_wrapper: the Versal transceiver link of the debug IP
-- <InstanceName>, between the core's transceiver interface and the serial
-- pins. Generated from versal/zri_gt_wrapper_x.vhd.
--
-- Minimal: the interface only. The transceivers themselves (the reference
-- clock buffer, the clock dividers and the block design of the link) are
-- not in this archive yet; until they are, the outputs stand still.
--------------------------------------------------------------------------------
library ieee;
use ieee.std_logic_1164.all;

entity <InstanceName>_gt_wrapper is
   generic (
      g_DEVICE          : string  := <DeviceFamily>;
      g_REFCLK_BUF      : natural := <RefClkDivBuf>;
      g_REFCLK_DIV      : natural := <RefClkDivRatio>;
      g_INITCLK_DIV     : natural := <ClkDivRatio>;
      g_CHANNELS        : natural := <LinkWidth>;
      g_TXDIFFCTRL_BITS : natural := <c_TXDIFFCTRL_WIDTH>;
      g_RXDATA_BITS     : natural := <GtRxDataWidth>;
      g_TXDATA_BITS     : natural := <GtDataWidth>
   );
   port (
      gt_reset_in        : in  std_logic;
      gt_reset_rx_in     : in  std_logic;
      gt_reset_tx_in     : in  std_logic;
      gt_rate_sel_in     : in  std_logic_vector(3 downto 0);
      gt_txdata_in       : in  std_logic_vector(g_CHANNELS * g_TXDATA_BITS - 1 downto 0);
      gt_txdiffctrl_in   : in  std_logic_vector(g_CHANNELS * g_TXDIFFCTRL_BITS - 1 downto 0);
      gt_rxpd_in         : in  std_logic_vector(2 * g_CHANNELS - 1 downto 0);
      gt_rxpolarity_in   : in  std_logic_vector(g_CHANNELS - 1 downto 0);
      gt_initclk_out     : out std_logic;
      gt_txusrclk_out    : out std_logic;
      gt_txresetdone_out : out std_logic;
      gt_rxusrclk_out    : out std_logic;
      gt_rxresetdone_out : out std_logic;
      gt_rxdata_out      : out std_logic_vector(g_RXDATA_BITS - 1 downto 0);
      gtrefclk_in_p      : in  std_logic;
      gtrefclk_in_n      : in  std_logic;
      gtrefclko_out      : out std_logic;
      gtrefclkodiv2_out  : out std_logic;
      gtrefclkbuf_out    : out std_logic;
      gttxp_out          : out std_logic_vector(g_CHANNELS - 1 downto 0);
      gttxn_out          : out std_logic_vector(g_CHANNELS - 1 downto 0);
      gtrxp_in           : in  std_logic;
      gtrxn_in           : in  std_logic
   );
end entity <InstanceName>_gt_wrapper;

architecture rtl of <InstanceName>_gt_wrapper is
begin
   gt_initclk_out     <= '0';
   gt_txusrclk_out    <= '0';
   gt_txresetdone_out <= '0';
   gt_rxusrclk_out    <= '0';
   gt_rxresetdone_out <= '0';
   gt_rxdata_out      <= (others => '0');
   gtrefclko_out      <= '0';
   gtrefclkodiv2_out  <= '0';
   gtrefclkbuf_out    <= '0';
   gttxp_out          <= (others => '0');
   gttxn_out          <= (others => '1');
end architecture rtl;
